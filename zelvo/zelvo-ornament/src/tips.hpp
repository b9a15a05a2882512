#pragma once
// Ornament brush tips: a few small alpha frames that a stroke stamps in
// sequence, at random or by stroke direction.

#include "libs/base/json/fields.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo_ornament::tips {

enum class Order : std::uint8_t { Sequence, Random, Direction };

constexpr std::array<std::string_view, 3> json_names(Order) { return {"sequence", "random", "direction"}; }

struct Frame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Row by row from the top; 0 transparent, 255 fully covered.
  std::vector<std::uint8_t> alpha;

  bool operator==(const Frame&) const = default;

  static constexpr std::string_view json_name = "Frame";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{json::required("width", &Frame::width), json::required("height", &Frame::height),
                        json::required("alpha", &Frame::alpha)};
  }
};

struct Ornament {
  std::string name;
  std::vector<Frame> frames;
  Order order = Order::Sequence;
  float spacing = 1.0f;
  bool rotateToDirection = false;
  float scaleJitter = 0.0f;
  std::uint64_t seed = 0;

  // The key of the first failed check ("ornament.frame_count"...), or none
  // when the ornament is usable. Reading checks no range; this does.
  std::optional<std::string_view> validate() const;

  bool operator==(const Ornament&) const = default;

  static constexpr std::string_view json_name = "Ornament";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{json::required("name", &Ornament::name),
                        json::required("frames", &Ornament::frames),
                        json::required("order", &Ornament::order),
                        json::required("spacing", &Ornament::spacing),
                        json::required("rotateToDirection", &Ornament::rotateToDirection),
                        json::required("scaleJitter", &Ornament::scaleJitter),
                        json::required("seed", &Ornament::seed)};
  }
};

}  // namespace zelvo_ornament::tips
