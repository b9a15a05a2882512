#pragma once
// Variables and data sets of data-driven graphics: variables bound to
// layers, and named data sets that give the variables values (a layer's
// visibility, a text layer's text, or an image file that replaces a layer's
// pixels). Plain values without operations: the variable commands define,
// import, apply and export them.
//
// Values are not tied to definitions: a value may name a variable that no
// definition has, and its kind need not match the definition's; what happens
// to such values is the variable commands' business.

#include "libs/base/json/fields.hpp"
#include "libs/doc/ids.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace marblewick_doc::variables {

// How a replacement image is scaled into the layer's bounds.
enum class PixelMethod : std::uint8_t {
  Fit,      // uniformly, to fit inside
  Fill,     // uniformly, to cover
  AsIs,     // not scaled
  Conform,  // width and height separately, to the bounds
};

constexpr std::array<std::string_view, 4> json_names(PixelMethod) {
  return {"fit", "fill", "asIs", "conform"};
}

// Where the scaled image sits within the bounds.
enum class PixelAlign : std::uint8_t {
  TopLeft,
  TopCenter,
  TopRight,
  CenterLeft,
  Center,
  CenterRight,
  BottomLeft,
  BottomCenter,
  BottomRight,
};

constexpr std::array<std::string_view, 9> json_names(PixelAlign) {
  return {"topLeft",    "topCenter", "topRight",     "centerLeft", "center",
          "centerRight", "bottomLeft", "bottomCenter", "bottomRight"};
}

// The horizontal and vertical fractions that place the image: 0 the left or
// top edge, 0.5 the centre, 1 the right or bottom edge.
constexpr std::array<double, 2> placement(PixelAlign align) {
  const auto i = static_cast<unsigned>(align);
  return {(i % 3) * 0.5, (i / 3) * 0.5};
}

// ---- VarKind: what a variable changes ----

// The value shows or hides the layer.
struct Visibility {
  static constexpr std::string_view json_variant = "visibility";
  bool operator==(const Visibility&) const = default;
};

// The value replaces the text of a text layer.
struct TextReplacement {
  static constexpr std::string_view json_variant = "textReplacement";
  bool operator==(const TextReplacement&) const = default;
};

// The value names an image file that replaces the layer's pixels.
struct PixelReplacement {
  PixelMethod method = PixelMethod::Fit;
  PixelAlign align = PixelAlign::Center;
  bool clip = false;  // the placed image is cropped to the bounds

  bool operator==(const PixelReplacement&) const = default;

  static constexpr std::string_view json_variant = "pixelReplacement";
  static constexpr std::string_view json_name = "PixelReplacement";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::with_default("method", &PixelReplacement::method),
        json::with_default("align", &PixelReplacement::align),
        json::with_default("clip", &PixelReplacement::clip),
    };
  }
};

// Written as an object tagged by "type", a kind's fields beside the tag:
// {"type": "visibility"}, {"type": "pixelReplacement", "method": "fit", ...}.
using VarKind = std::variant<Visibility, TextReplacement, PixelReplacement>;

constexpr marblewick_base::json::Tagged json_tagged(std::type_identity<VarKind>) {
  return {.name = "VarKind", .tag = "type"};
}

struct VariableDef {
  std::string name;  // data values refer to the variable by this text
  LayerId layer;     // the layer the variable drives
  VarKind kind;

  bool operator==(const VariableDef&) const = default;

  static constexpr std::string_view json_name = "VariableDef";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("name", &VariableDef::name),
        json::required("layer", &VariableDef::layer),
        json::required("kind", &VariableDef::kind),
    };
  }
};

// ---- Value: one variable's value in a data set ----

struct VisibilityValue {
  static constexpr std::string_view json_variant = "visibility";
  bool value = false;  // the layer is shown
  bool operator==(const VisibilityValue&) const = default;
};

struct TextValue {
  static constexpr std::string_view json_variant = "text";
  std::string value;  // the replacement text
  bool operator==(const TextValue&) const = default;
};

struct PixelsValue {
  static constexpr std::string_view json_variant = "pixels";
  std::string value;  // path of the replacement image file
  bool operator==(const PixelsValue&) const = default;
};

using Value = std::variant<VisibilityValue, TextValue, PixelsValue>;

// Written as one flat object: {"variable": name, "kind": the value's kind
// ("visibility", "text" or "pixels"), "value": its content}; no array form.
struct DataValue {
  std::string variable;  // the name of the definition it sets
  Value value;

  bool operator==(const DataValue&) const = default;

  static constexpr std::string_view json_name = "DataValue";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("variable", &DataValue::variable),
        json::tag_and_value("kind", "value", &DataValue::value),
    };
  }
};

struct DataSet {
  std::string name;
  std::vector<DataValue> values;  // one per variable the set gives a value

  bool operator==(const DataSet&) const = default;

  static constexpr std::string_view json_name = "DataSet";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("name", &DataSet::name),
        json::with_default("values", &DataSet::values),
    };
  }
};

struct Variables {
  std::vector<VariableDef> defs;  // in the order defined
  std::vector<DataSet> data_sets;  // in the order shown
  // The active data set; not checked against the list.
  std::optional<std::size_t> active;

  bool operator==(const Variables&) const = default;

  static constexpr std::string_view json_name = "Variables";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::with_default("defs", &Variables::defs),
        json::with_default("data_sets", &Variables::data_sets),
        json::optional("active", &Variables::active),
    };
  }
};

}  // namespace marblewick_doc::variables
