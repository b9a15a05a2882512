#pragma once
// Small records in the shapes the document model uses, for the tests of the
// JSON record layer. Like a real record header, this includes no JSON library.

#include "libs/base/json/fields.hpp"
#include "libs/base/json/free_value.hpp"
#include "libs/base/json/hook.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_base::json::test_records {

enum class ColorMode { Bitmap, Grayscale, Indexed, Rgb, Cmyk, Lab, Multichannel, Duotone };
constexpr std::array<std::string_view, 8> json_names(ColorMode) {
  return {"Bitmap", "Grayscale", "Indexed", "Rgb", "Cmyk", "Lab", "Multichannel", "Duotone"};
}

enum class BlendMode { Normal, Multiply, Screen };
constexpr std::array<std::string_view, 3> json_names(BlendMode) {
  return {"Normal", "Multiply", "Screen"};
}

enum class GlowTechnique { Softer, Precise };
constexpr std::array<std::string_view, 2> json_names(GlowTechnique) {
  return {"Softer", "Precise"};
}

struct Color {
  ColorMode mode = ColorMode::Rgb;
  std::array<float, 4> c{};
  float alpha = 1.0f;
  bool operator==(const Color&) const = default;

  static constexpr std::string_view json_name = "Color";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("mode", &Color::mode),
        required("c", &Color::c),
        required("alpha", &Color::alpha),
    };
  }
};

struct FxCommon {
  bool enabled = true;
  BlendMode blend = BlendMode::Normal;
  float opacity = 1.0f;
  bool operator==(const FxCommon&) const = default;

  static constexpr std::string_view json_name = "FxCommon";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("enabled", &FxCommon::enabled),
        required("blend", &FxCommon::blend),
        required("opacity", &FxCommon::opacity),
    };
  }
};

struct CurvePoint {
  float input = 0.0f;
  float output = 0.0f;
  bool operator==(const CurvePoint&) const = default;

  static constexpr std::string_view json_name = "CurvePoint";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("input", &CurvePoint::input),
        required("output", &CurvePoint::output),
    };
  }
};

// Contour: a unit kind and a kind with named values, whose corner list is
// left out of the written form when empty.
struct Linear {
  static constexpr std::string_view json_variant = "Linear";
  bool operator==(const Linear&) const = default;
};
struct Custom {
  std::string name;
  std::vector<CurvePoint> points;
  std::vector<bool> corners;
  bool operator==(const Custom&) const = default;

  static constexpr std::string_view json_variant = "Custom";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("name", &Custom::name),
        required("points", &Custom::points),
        with_default("corners", &Custom::corners).skip_when([](const std::vector<bool>& v) {
          return v.empty();
        }),
    };
  }
};
using Contour = std::variant<Linear, Custom>;

// Eleven fields, all required.
struct Shadow {
  FxCommon common;
  Color color;
  float angle = 0.0f;
  bool use_global_light = false;
  float distance = 0.0f;
  float spread = 0.0f;
  float size = 0.0f;
  Contour contour;
  bool anti_alias = false;
  float noise = 0.0f;
  bool knocks_out = false;
  bool operator==(const Shadow&) const = default;

  static constexpr std::string_view json_name = "Shadow";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("common", &Shadow::common),
        required("color", &Shadow::color),
        required("angle", &Shadow::angle),
        required("use_global_light", &Shadow::use_global_light),
        required("distance", &Shadow::distance),
        required("spread", &Shadow::spread),
        required("size", &Shadow::size),
        required("contour", &Shadow::contour),
        required("anti_alias", &Shadow::anti_alias),
        required("noise", &Shadow::noise),
        required("knocks_out", &Shadow::knocks_out),
    };
  }
};

// Effect: kinds holding one record and a kind with named values.
struct DropShadow {
  static constexpr std::string_view json_variant = "DropShadow";
  Shadow value;
  bool operator==(const DropShadow&) const = default;
};
struct InnerShadow {
  static constexpr std::string_view json_variant = "InnerShadow";
  Shadow value;
  bool operator==(const InnerShadow&) const = default;
};
struct ColorOverlay {
  FxCommon common;
  Color color;
  bool operator==(const ColorOverlay&) const = default;

  static constexpr std::string_view json_variant = "ColorOverlay";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("common", &ColorOverlay::common),
        required("color", &ColorOverlay::color),
    };
  }
};
using Effect = std::variant<DropShadow, InnerShadow, ColorOverlay>;

// Every default rule, optionals, integers of each width, a pair, a map and
// a free value.
inline std::string default_label() { return "untitled"; }

struct Settings {
  std::string name;                         // required
  float scale = 1.0f;                       // its own default
  float depth = 0.0f;                       // explicit default 100
  std::string label;                        // computed default
  std::optional<float> limit;               // optional
  std::optional<Color> tint;                // optional record
  std::uint8_t level = 0;
  std::uint16_t code = 0;
  std::uint32_t count = 0;
  std::uint64_t big = 0;
  std::int8_t tiny = 0;
  std::int16_t offset = 0;
  std::int32_t delta = 0;
  std::int64_t wide = 0;
  double precise = 0.0;
  std::pair<float, float> phase{};
  std::vector<std::string> tags;
  std::map<std::string, float> weights;
  GlowTechnique technique = GlowTechnique::Softer;
  FreeValue extra;
  bool operator==(const Settings&) const = default;

  static constexpr std::string_view json_name = "Settings";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("name", &Settings::name),
        with_default("scale", &Settings::scale),
        with_default("depth", &Settings::depth, 100.0f),
        with_default_from("label", &Settings::label, default_label),
        optional("limit", &Settings::limit),
        optional("tint", &Settings::tint),
        with_default("level", &Settings::level),
        with_default("code", &Settings::code),
        with_default("count", &Settings::count),
        with_default("big", &Settings::big),
        with_default("tiny", &Settings::tiny),
        with_default("offset", &Settings::offset),
        with_default("delta", &Settings::delta),
        with_default("wide", &Settings::wide),
        with_default("precise", &Settings::precise),
        with_default("phase", &Settings::phase),
        with_default("tags", &Settings::tags),
        with_default("weights", &Settings::weights),
        with_default("technique", &Settings::technique),
        with_default("extra", &Settings::extra),
    };
  }
};

// A record whose array form may stop before its last fields: "a" and "c"
// are required, "b", "d" and "e" may be absent.
struct Mixed {
  float a = 0.0f;
  float b = 7.0f;
  float c = 0.0f;
  std::optional<bool> d;
  std::uint16_t e = 3;
  bool operator==(const Mixed&) const = default;

  static constexpr std::string_view json_name = "Mixed";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("a", &Mixed::a),   with_default("b", &Mixed::b),
        required("c", &Mixed::c),   optional("d", &Mixed::d),
        with_default("e", &Mixed::e, 9),
    };
  }
};

// A variant tagged by "kind", each kind's values flattened beside the tag.
struct Rect {
  std::array<double, 4> rect{};
  std::array<double, 4> radii{};
  bool operator==(const Rect&) const = default;

  static constexpr std::string_view json_variant = "rect";
  static constexpr std::string_view json_name = "Rect";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{required("rect", &Rect::rect), required("radii", &Rect::radii)};
  }
};
struct Ellipse {
  std::array<double, 4> rect{};
  bool operator==(const Ellipse&) const = default;

  static constexpr std::string_view json_variant = "ellipse";
  static constexpr std::string_view json_name = "Ellipse";
  static constexpr auto fields() { return marblewick_base::json::Fields{required("rect", &Ellipse::rect)}; }
};
struct Polygon {
  std::array<double, 4> rect{};
  std::uint32_t sides = 0;
  double star_ratio = 0.0;
  double corner_radius = 0.0;
  bool operator==(const Polygon&) const = default;

  static constexpr std::string_view json_variant = "polygon";
  static constexpr std::string_view json_name = "Polygon";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("rect", &Polygon::rect),
        required("sides", &Polygon::sides),
        required("star_ratio", &Polygon::star_ratio),
        with_default("corner_radius", &Polygon::corner_radius),
    };
  }
};
struct Line {
  std::array<double, 2> from{};
  std::array<double, 2> to{};
  double weight = 0.0;
  bool operator==(const Line&) const = default;

  static constexpr std::string_view json_variant = "line";
  static constexpr std::string_view json_name = "Line";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("from", &Line::from),
        required("to", &Line::to),
        required("weight", &Line::weight),
    };
  }
};
using LiveShape = std::variant<Rect, Ellipse, Polygon, Line>;
constexpr Tagged json_tagged(std::type_identity<LiveShape>) { return {"LiveShape", "kind"}; }

// A tagged variant with unit kinds and one kind whose values all default.
enum class PixelMethod { Fit, Fill, AsIs };
constexpr std::array<std::string_view, 3> json_names(PixelMethod) {
  return {"fit", "fill", "asIs"};
}
struct Visibility {
  static constexpr std::string_view json_variant = "visibility";
  bool operator==(const Visibility&) const = default;
};
struct TextReplacement {
  static constexpr std::string_view json_variant = "textReplacement";
  bool operator==(const TextReplacement&) const = default;
};
struct PixelReplacement {
  PixelMethod method = PixelMethod::Fit;
  bool clip = false;
  bool operator==(const PixelReplacement&) const = default;

  static constexpr std::string_view json_variant = "pixelReplacement";
  static constexpr std::string_view json_name = "PixelReplacement";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        with_default("method", &PixelReplacement::method),
        with_default("clip", &PixelReplacement::clip),
    };
  }
};
using VarKind = std::variant<Visibility, TextReplacement, PixelReplacement>;
constexpr Tagged json_tagged(std::type_identity<VarKind>) { return {"VarKind", "type"}; }

// A tagged variant whose kind holds one record, flattened beside the tag.
struct Pinned {
  static constexpr std::string_view json_variant = "pinned";
  CurvePoint value;
  bool operator==(const Pinned&) const = default;
};
struct Loose {
  static constexpr std::string_view json_variant = "loose";
  bool operator==(const Loose&) const = default;
};
using Anchor = std::variant<Pinned, Loose>;
constexpr Tagged json_tagged(std::type_identity<Anchor>) { return {"Anchor", "at"}; }

// A record that holds itself (as layer groups do).
struct Node {
  float weight = 0.0f;
  std::vector<Node> children;
  bool operator==(const Node&) const = default;

  static constexpr std::string_view json_name = "Node";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("weight", &Node::weight),
        with_default("children", &Node::children),
    };
  }
};

// A small document for the number walk.
struct Gradient {
  std::vector<std::pair<float, Color>> stops;
  bool operator==(const Gradient&) const = default;

  static constexpr std::string_view json_name = "Gradient";
  static constexpr auto fields() { return marblewick_base::json::Fields{required("stops", &Gradient::stops)}; }
};

struct Mask {
  float density = 1.0f;
  bool operator==(const Mask&) const = default;

  static constexpr std::string_view json_name = "Mask";
  static constexpr auto fields() { return marblewick_base::json::Fields{required("density", &Mask::density)}; }
};

struct Layer {
  std::string name;
  float opacity = 1.0f;
  std::optional<Mask> mask;
  std::vector<Effect> effects;
  std::optional<Gradient> gradient;
  std::optional<LiveShape> live;
  std::map<std::string, float> weights;
  FreeValue params;
  bool operator==(const Layer&) const = default;

  static constexpr std::string_view json_name = "Layer";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("name", &Layer::name),
        required("opacity", &Layer::opacity),
        optional("mask", &Layer::mask),
        with_default("effects", &Layer::effects),
        optional("gradient", &Layer::gradient),
        optional("live", &Layer::live),
        with_default("weights", &Layer::weights),
        with_default("params", &Layer::params),
    };
  }
};

struct Document {
  std::uint32_t width = 0;
  float resolution_dpi = 72.0f;
  std::vector<Layer> layers;
  bool operator==(const Document&) const = default;

  static constexpr std::string_view json_name = "Document";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("width", &Document::width),
        required("resolution_dpi", &Document::resolution_dpi),
        required("layers", &Document::layers),
    };
  }
};

struct Manifest {
  Document document;
  bool operator==(const Manifest&) const = default;

  static constexpr std::string_view json_name = "Manifest";
  static constexpr auto fields() { return marblewick_base::json::Fields{required("document", &Manifest::document)}; }
};

// ---- options ----

// A variant named by its position as well as its name, whose unit kind takes
// {} as no data and whose kind with fields also reads from an array.
struct Plain {
  static constexpr std::string_view json_variant = "Plain";
  bool operator==(const Plain&) const = default;
};
struct Boxed {
  float x = 0.0f;
  float width = 0.0f;
  std::optional<float> limit;
  bool operator==(const Boxed&) const = default;

  static constexpr std::string_view json_variant = "Box";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("x", &Boxed::x),
        required("width", &Boxed::width),
        optional("limit", &Boxed::limit).required_in_array(),
    };
  }
};
struct Scaled {
  static constexpr std::string_view json_variant = "Scaled";
  float value = 0.0f;
  bool operator==(const Scaled&) const = default;
};
using Frame = std::variant<Plain, Boxed, Scaled>;
constexpr EnumOptions json_options(std::type_identity<Frame>) {
  return {.name = "Frame", .by_index = true, .empty_object_is_unit = true, .struct_arrays = true};
}

// A unit-only enumeration whose one-key object form takes {} as no data.
enum class Space { Rgb, Lab };
constexpr std::array<std::string_view, 2> json_names(Space) { return {"Rgb", "Lab"}; }
constexpr EnumOptions json_options(std::type_identity<Space>) { return {.empty_object_is_unit = true}; }

// An optional value that the array form must give; a defaulted one after it.
struct Slot {
  float a = 0.0f;
  std::optional<float> b;
  float c = 5.0f;
  bool operator==(const Slot&) const = default;

  static constexpr std::string_view json_name = "Slot";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("a", &Slot::a),
        optional("b", &Slot::b).required_in_array(),
        with_default("c", &Slot::c),
    };
  }
};

// A variant written as a tag and a value beside the record's other fields.
struct Shown {
  static constexpr std::string_view json_variant = "shown";
  bool value = false;
  bool operator==(const Shown&) const = default;
};
struct Caption {
  static constexpr std::string_view json_variant = "caption";
  std::string value;
  bool operator==(const Caption&) const = default;
};
struct Level {
  static constexpr std::string_view json_variant = "level";
  float value = 0.0f;
  bool operator==(const Level&) const = default;
};
using Setting = std::variant<Shown, Caption, Level>;

// The tag's key sorts before the value's ...
struct Binding {
  std::string variable;
  Setting setting;
  bool operator==(const Binding&) const = default;

  static constexpr std::string_view json_name = "Binding";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("variable", &Binding::variable),
        tag_and_value("kind", "value", &Binding::setting),
    };
  }
};

// ... and here after it.
struct Labelled {
  Setting setting;
  bool operator==(const Labelled&) const = default;

  static constexpr std::string_view json_name = "Labelled";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{tag_and_value("type", "data", &Labelled::setting)};
  }
};

// A tagged variant whose rest is always read in the buffered mode.
struct Sheet {
  std::string surface;
  bool operator==(const Sheet&) const = default;

  static constexpr std::string_view json_variant = "sheet";
  static constexpr std::string_view json_name = "Sheet";
  static constexpr auto fields() { return marblewick_base::json::Fields{required("surface", &Sheet::surface)}; }
};
struct Stack {
  std::vector<Anchor> anchors;
  std::array<float, 2> span{};
  bool operator==(const Stack&) const = default;

  static constexpr std::string_view json_variant = "stack";
  static constexpr std::string_view json_name = "Stack";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("anchors", &Stack::anchors),
        with_default("span", &Stack::span),
    };
  }
};
using Content = std::variant<Sheet, Stack>;
constexpr Tagged json_tagged(std::type_identity<Content>) {
  return {.name = "Content", .tag = "kind", .buffered = true};
}

// A value with a form of its own: private members written as [low, high].
// Its reader and walk are defined in json_options_test.cpp.
class Range {
 public:
  Range() = default;
  Range(float low, float high) : low_(low), high_(high) {}
  bool operator==(const Range&) const = default;

  static Status json_read(const nlohmann::json& in, Range& out, ReadMode mode);
  static bool json_visit(Visitor& v, const Range& value);

 private:
  float low_ = 0.0f;
  float high_ = 0.0f;
};

struct Band {
  std::string name;
  Range range;
  std::vector<Range> extra;
  bool operator==(const Band&) const = default;

  static constexpr std::string_view json_name = "Band";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("name", &Band::name),
        required("range", &Band::range),
        with_default("extra", &Band::extra),
    };
  }
};

// A record written by the layer that reads itself: a bare count as well as
// its object and array forms.
struct Tally {
  std::uint32_t count = 0;
  bool operator==(const Tally&) const = default;

  static constexpr std::string_view json_name = "Tally";
  static constexpr auto fields() { return marblewick_base::json::Fields{required("count", &Tally::count)}; }
  static Status json_read(const nlohmann::json& in, Tally& out, ReadMode mode);
};

}  // namespace marblewick_base::json::test_records
