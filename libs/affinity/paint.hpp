#pragma once
// The paint records of AF objects: colours as read, gradients, fills and
// strokes.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "libs/affinity/model/geometry.hpp"

namespace marblewick_affinity::paint {

// One colour as read. Channels by model, in this order:
//   Rgb  red, green, blue, alpha          (colours as read, alpha 0..1)
//   Cmyk cyan, magenta, yellow, black, alpha
//   Gray grey, alpha
//   Lab  L (0..100), a, b (-128..127), alpha
// Unused channels are 0.
struct Color {
  enum class Model : std::uint8_t { Rgb = 0, Cmyk = 1, Gray = 2, Lab = 3 };
  Model model = Model::Rgb;
  std::array<double, 5> channels{};
  friend bool operator==(const Color&, const Color&) = default;
};

struct Stop {
  Color color;
  double position = 0;   // 0..1
  double midpoint = 0.5;  // 0..1, where the blend to the next stop is half way
  friend bool operator==(const Stop&, const Stop&) = default;
};

enum class GradientKind : std::uint8_t { Linear = 0, Radial = 1, Conical = 2 };

struct Paint {
  // The file says there is no paint, or it cannot be carried over.
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  struct Solid {
    Color color;
    friend bool operator==(const Solid&, const Solid&) = default;
  };
  // Runs from gradient point (0, 0) to (1, 0); for a radial gradient (0, 1)
  // ends the second axis. The transform maps gradient space to the space
  // the caller's transform maps to.
  struct Gradient {
    std::vector<Stop> stops;  // 1 to 1024, in file order
    model::Affine transform;
    GradientKind kind = GradientKind::Linear;
    friend bool operator==(const Gradient&, const Gradient&) = default;
  };

  std::variant<Empty, Solid, Gradient> value;
  friend bool operator==(const Paint&, const Paint&) = default;
};

struct Stroke {
  // Dash and gap lengths alternately, in document units; none: solid.
  std::optional<std::vector<double>> dashes;
  double dash_phase = 0;
  Paint paint;  // never Empty
  double width = 1;  // above 0
  double miter_limit = 4;  // at least 1
  bool behind = false;  // drawn behind the fill
  std::uint8_t cap = 0;  // 0 butt, 1 round, 2 square
  std::uint8_t join = 0;  // 0 miter, 1 round
  std::uint8_t align = 0;  // 0 centred, 1 inside, 2 outside
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

}  // namespace marblewick_affinity::paint
