#pragma once
// The enumerations a brush and its sections share: the tip shape, the
// texture pattern, the pattern style, the mask mode and a dynamic's control.

#include "libs/base/json/fields.hpp"
#include "libs/base/json/hook.hpp"
#include "libs/paint/tile.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace marblewick_paint::brush {

enum class PatternStyle : std::uint8_t { Noise, Canvas, Paper, Dots };

constexpr std::array<std::string_view, 4> json_names(PatternStyle) {
  return {"noise", "canvas", "paper", "dots"};
}

// How a texture or a dual tip combines with the tip's coverage.
enum class MaskMode : std::uint8_t {
  Multiply,
  Subtract,
  Darken,
  Overlay,
  ColorDodge,
  ColorBurn,
  LinearBurn,
  HardMix,
  LinearHeight,
  Height,
};

constexpr std::array<std::string_view, 10> json_names(MaskMode) {
  return {"multiply",  "subtract",  "darken",  "overlay",      "colorDodge",
          "colorBurn", "linearBurn", "hardMix", "linearHeight", "height"};
}

// What drives a dynamic; the order is the value's index.
enum class Control : std::uint8_t {
  Off,
  Fade,
  PenPressure,
  PenTilt,
  StylusWheel,
  Rotation,
  InitialDirection,
  Direction,
};

constexpr std::array<std::string_view, 8> json_names(Control) {
  return {"off", "fade", "penPressure", "penTilt", "stylusWheel", "rotation", "initialDirection", "direction"};
}

struct RoundTip {
  static constexpr std::string_view json_variant = "round";
  bool operator==(const RoundTip&) const = default;
};
struct SampledTip {
  tile::GrayTile value;
  static constexpr std::string_view json_variant = "sampled";
  bool operator==(const SampledTip&) const = default;
};
struct StoredTip {
  tile::StoredTile value;
  static constexpr std::string_view json_variant = "stored";
  bool operator==(const StoredTip&) const = default;
};

// The tip of a brush or a dual brush. A stored tip whose full tile is loaded
// is written as a sampled tip holding that tile, so a brush written from
// memory carries its whole tip.
struct TipShape {
  std::variant<RoundTip, SampledTip, StoredTip> value;

  bool operator==(const TipShape&) const = default;

  static marblewick_base::json::Status json_read(const nlohmann::json& in, TipShape& out,
                                                 marblewick_base::json::ReadMode mode);
  static bool json_visit(marblewick_base::json::Visitor& v, const TipShape& tip);
};

// A texture drawn from a style, a side (bounded to 8..1024 when drawn) and a
// seed; all three keys required.
struct ProceduralPattern {
  PatternStyle style = PatternStyle::Paper;
  std::uint32_t size = 128;
  std::uint32_t seed = 1;
  static constexpr std::string_view json_variant = "procedural";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{json::required("style", &ProceduralPattern::style),
                        json::required("size", &ProceduralPattern::size),
                        json::required("seed", &ProceduralPattern::seed)};
  }
  bool operator==(const ProceduralPattern&) const = default;
};
struct TilePattern {
  tile::GrayTile value;
  static constexpr std::string_view json_variant = "tile";
  bool operator==(const TilePattern&) const = default;
};
struct StoredPattern {
  tile::StoredTile value;
  static constexpr std::string_view json_variant = "stored";
  bool operator==(const StoredPattern&) const = default;
};

// The pattern of a brush texture; a stored one with its full tile loaded is
// written as a tile pattern.
struct Pattern {
  std::variant<ProceduralPattern, TilePattern, StoredPattern> value;

  bool operator==(const Pattern&) const = default;

  static marblewick_base::json::Status json_read(const nlohmann::json& in, Pattern& out,
                                                 marblewick_base::json::ReadMode mode);
  static bool json_visit(marblewick_base::json::Visitor& v, const Pattern& pattern);
};

}  // namespace marblewick_paint::brush
