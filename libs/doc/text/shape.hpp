#pragma once
// How a text layer is framed and drawn apart from its characters: the frame
// (point text, box text, text on a path), the optional preset warp, the line
// orientation and the glyph edge treatment. Plain values held by the text
// layer; the text engine lays out and draws from them.
//
// Nothing here checks a range: any float is stored, and a warp id outside
// the preset table is kept and written back (it simply draws undeformed).
// The Box and Path data of a TextShape also read from an array of their
// field values.

#include "libs/base/json/fields.hpp"
#include "libs/doc/vector.hpp"
#include "libs/geom/warp.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace marblewick_doc::text {

// Point text: no frame. The origin of the layer's text space is the
// baseline anchor; the layer's transform places it in the document.
struct PointText {
  static constexpr std::string_view json_variant = "Point";
  bool operator==(const PointText&) const = default;
};

// Box (paragraph) text, laid out inside the frame with top-left corner
// (x, y), in the layer's text space.
struct BoxText {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  bool operator==(const BoxText&) const = default;

  static constexpr std::string_view json_variant = "Box";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("x", &BoxText::x),
        json::required("y", &BoxText::y),
        json::required("width", &BoxText::width),
        json::required("height", &BoxText::height),
    };
  }
};

// Text on a path: it begins `start` along `path` from its first knot, or,
// with `flip`, follows the path in reverse and measures `start` from the
// last knot.
struct PathText {
  vector::Subpath path;
  float start = 0.0f;
  bool flip = false;

  bool operator==(const PathText&) const = default;

  static constexpr std::string_view json_variant = "Path";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("path", &PathText::path),
        json::required("start", &PathText::start),
        json::required("flip", &PathText::flip),
    };
  }
};

//   Point  -> "Point"
//   Box    -> {"Box": {"x": .., "y": .., "width": .., "height": ..}}
//   Path   -> {"Path": {"path": <Subpath>, "start": .., "flip": ..}}
using TextShape = std::variant<PointText, BoxText, PathText>;

constexpr marblewick_base::json::EnumOptions json_options(std::type_identity<TextShape>) {
  return {.name = "TextShape", .struct_arrays = true};
}

enum class Orientation : std::uint8_t { Horizontal, Vertical };

constexpr std::array<std::string_view, 2> json_names(Orientation) {
  return {"Horizontal", "Vertical"};
}

// Glyph edge treatment; one to one with PSD's seven anti-aliasing modes.
enum class AntiAlias : std::uint8_t {
  None,  // hard edges
  Sharp,
  Crisp,
  Strong,
  Smooth,      // what new text layers get
  Windows,     // PSD's platform greyscale mode
  WindowsLcd,  // PSD's platform LCD mode
};

constexpr std::array<std::string_view, 7> json_names(AntiAlias) {
  return {"None", "Sharp", "Crisp", "Strong", "Smooth", "Windows", "WindowsLcd"};
}

// A preset deformation of the whole text. Its JSON form requires every
// key: whoever makes one chooses every value.
struct TextWarp {
  // The preset by its descriptor id ("warpFlag"). Only the fifteen ids of
  // the warp presets, matched exactly, deform; any other text is kept.
  std::string style;
  // Bend and the two distortions in percent; the warp acts on them clamped
  // to -100..100, a non-finite one as 0.
  float value = 0.0f;
  float horizontal_distortion = 0.0f;
  float vertical_distortion = 0.0f;
  // true: bends along the horizontal axis; false: along the vertical one.
  bool horizontal = false;

  bool operator==(const TextWarp&) const = default;

  // The preset that `style` names exactly (case matters, "warp" prefix
  // required); none for "warpNone", "warpCustom" and any other text.
  std::optional<marblewick_geom::warp::WarpStyle> preset() const;

  // The preset evaluated over `bounds` (x0, y0, x1, y1 of the text), as the
  // text engine deforms it. None when the text stays undeformed: no preset,
  // bounds without area, or bend and distortions all zero.
  std::optional<marblewick_geom::warp::StyleWarp> style_warp(
      const marblewick_geom::warp::Bounds& bounds) const;

  static constexpr std::string_view json_name = "TextWarp";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("style", &TextWarp::style),
        json::required("value", &TextWarp::value),
        json::required("horizontal_distortion", &TextWarp::horizontal_distortion),
        json::required("vertical_distortion", &TextWarp::vertical_distortion),
        json::required("horizontal", &TextWarp::horizontal),
    };
  }
};

}  // namespace marblewick_doc::text
