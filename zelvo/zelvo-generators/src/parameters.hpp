#pragma once
// The parameter record of a procedural generator: which generator draws, its
// seed, colours and control points, the numeric shape settings, the two
// background colours and how the drawn colours combine.
//
// JSON: an object (unknown keys skipped) or an array of up to 26 values in
// field order. Reading checks the form and the value types only, never
// ranges: a caller validates what it read before rendering. Every key may
// be left out; a missing one takes the value a value-initialised record
// holds (`Parameters{}`, the starting record), whatever the kind read. The
// value tree widens the floats to the equal 64-bit number (0.12f is held as
// 0.11999999731779099); the text form writes them in their shortest 32-bit
// form; NaN and infinities are written as null (the document writer's
// finite check refuses those first). The number walk hands over the
// settings as 32-bit floats, seed, count, density and octaves as unsigned
// integers.
//
// Colours here are red, green, blue triples of 32-bit floats (0 to 1, no
// alpha), not document colours: nothing re-expresses them in a colour mode.

#include "libs/base/json/fields.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo_generators {

// Which generator draws. The names are the JSON texts.
enum class Kind : std::uint8_t { Mesh, Waves, Wind, Clouds, Grain, Aurora };

constexpr std::array<std::string_view, 6> json_names(Kind) {
  return {"Mesh", "Waves", "Wind", "Clouds", "Grain", "Aurora"};
}

// How the generator's drawn colours combine; its own list, not the layer
// blend modes.
enum class Blend : std::uint8_t { Normal, Screen, Add };

constexpr std::array<std::string_view, 3> json_names(Blend) { return {"Normal", "Screen", "Add"}; }

// Red, green, blue, each 0 to 1; written [r, g, b].
using Rgb = std::array<float, 3>;

// A control point of the mesh gradient. Every key is required in JSON; the
// array form is exactly five values in field order.
struct Point {
  float x = 0.0f;  // 0 (left) to 1 (right) of the rendered area
  float y = 0.0f;  // 0 (top) to 1 (bottom)
  Rgb color{};
  float radius = 0.0f;    // 0.001 to 4, in units of the area
  float softness = 0.0f;  // 0.01 to 8

  // Floats by value: 0 equals -0, a NaN equals nothing.
  friend constexpr bool operator==(const Point&, const Point&) = default;

  static constexpr std::string_view json_name = "Point";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("x", &Point::x),
        json::required("y", &Point::y),
        json::required("color", &Point::color),
        json::required("radius", &Point::radius),
        json::required("softness", &Point::softness),
    };
  }
};

// The comments give the ranges a caller validates after reading and the
// kinds that use each setting.
struct Parameters {
  Kind kind = Kind::Mesh;
  // Exact over the whole unsigned 64-bit range: never passed through a float.
  std::uint64_t seed = 66;
  // 2 to 16 colours, in order.
  std::vector<Rgb> palette{
      Rgb{0.12f, 0.65f, 0.94f},
      Rgb{0.48f, 0.22f, 0.91f},
      Rgb{0.96f, 0.28f, 0.51f},
      Rgb{0.99f, 0.67f, 0.35f},
  };
  // 2 to 12 points, for every kind; each starts with its palette colour.
  std::vector<Point> points{
      Point{0.12f, 0.18f, Rgb{0.12f, 0.65f, 0.94f}, 0.7f, 1.4f},
      Point{0.82f, 0.14f, Rgb{0.48f, 0.22f, 0.91f}, 0.65f, 1.4f},
      Point{0.73f, 0.81f, Rgb{0.96f, 0.28f, 0.51f}, 0.75f, 1.4f},
      Point{0.16f, 0.78f, Rgb{0.99f, 0.67f, 0.35f}, 0.6f, 1.4f},
  };
  std::uint32_t count = 6;      // ribbons (Waves) or blobs (Aurora), 1 to 32
  float amplitude = 0.17f;      // Waves, 0 to 2
  float frequency = 1.15f;      // Waves, 0.01 to 32
  float phase = 0.0f;           // Waves, -1e6 to 1e6
  float twist = 0.28f;          // ribbon twist (Waves), flow (Aurora); -8 to 8
  float thickness = 0.115f;     // ribbons (Waves), lines (Wind); 0.0001 to 2
  float softness = 0.22f;       // Waves, Clouds, Aurora; 0 to 2
  float glow = 0.22f;           // Waves, 0 to 4
  float sheen = 0.72f;          // Waves, 0 to 4
  float depth_blur = 0.14f;     // Waves, 0 to 2
  // Top first, bottom second.
  std::array<Rgb, 2> background{Rgb{0.012f, 0.018f, 0.055f}, Rgb{0.055f, 0.035f, 0.12f}};
  std::uint32_t density = 150;  // wind lines (Wind), 1 to 2048
  float length = 0.52f;         // Wind, 0.001 to 4
  float direction = -0.3f;      // Wind, radians, -1e6 to 1e6
  float turbulence = 0.65f;     // Wind, 0 to 8
  float taper = 0.7f;           // Wind, 0 to 1
  bool color_by_angle = false;  // Wind: colour each line by its angle
  std::uint32_t octaves = 5;    // Clouds, 1 to 10
  float scale = 3.5f;           // Clouds, Grain, Aurora; 0.01 to 128
  float contrast = 1.35f;       // Clouds, 0.01 to 8
  float grain = 0.018f;         // every kind, 0 to 1
  Blend blend = Blend::Normal;  // Waves

  // Field by field; floats by value (0 equals -0, a NaN equals nothing),
  // palette and points element by element in order.
  friend bool operator==(const Parameters&, const Parameters&) = default;

  // Checks every range above in a fixed order (palette, colour components,
  // points, counts, then the named settings) and gives the first failure's
  // message, such as "Palette requires 2–16 colours" or "Point radius must
  // be finite and between 0.001 and 4". Never changes the value. Whoever
  // renders parameters read from outside calls this first.
  std::expected<void, std::string> validate() const;

  static constexpr std::string_view json_name = "Parameters";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::with_default("kind", &Parameters::kind),
        json::with_default("seed", &Parameters::seed),
        json::with_default("palette", &Parameters::palette),
        json::with_default("points", &Parameters::points),
        json::with_default("count", &Parameters::count),
        json::with_default("amplitude", &Parameters::amplitude),
        json::with_default("frequency", &Parameters::frequency),
        json::with_default("phase", &Parameters::phase),
        json::with_default("twist", &Parameters::twist),
        json::with_default("thickness", &Parameters::thickness),
        json::with_default("softness", &Parameters::softness),
        json::with_default("glow", &Parameters::glow),
        json::with_default("sheen", &Parameters::sheen),
        json::with_default("depth_blur", &Parameters::depth_blur),
        json::with_default("background", &Parameters::background),
        json::with_default("density", &Parameters::density),
        json::with_default("length", &Parameters::length),
        json::with_default("direction", &Parameters::direction),
        json::with_default("turbulence", &Parameters::turbulence),
        json::with_default("taper", &Parameters::taper),
        json::with_default("color_by_angle", &Parameters::color_by_angle),
        json::with_default("octaves", &Parameters::octaves),
        json::with_default("scale", &Parameters::scale),
        json::with_default("contrast", &Parameters::contrast),
        json::with_default("grain", &Parameters::grain),
        json::with_default("blend", &Parameters::blend),
    };
  }
};

}  // namespace zelvo_generators
