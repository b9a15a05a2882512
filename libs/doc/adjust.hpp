#pragma once
// Adjustment layers: the settings of the 17 adjustment kinds, their JSON form,
// and the helpers that move curves and hue ranges between the forms in which
// they are held and exchanged.
//
// The records only hold values: nothing here checks or clamps a range. The
// ranges noted on the fields are what the values mean and what the
// adjustment commands keep them within; a value read from JSON outside its
// range is kept and written back unchanged.

#include "libs/base/json/fields.hpp"
#include "libs/base/json/hook.hpp"
#include "libs/doc/adjust/curve_point.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_doc::adjust {

// ---- component records ----

// The colour space whose channels a levels or curves adjustment addresses
// one by one: Rgb (red, green, blue), Cmyk (cyan, magenta, yellow, plus the
// separate black channel), Lab (lightness, a, b).
enum class ToneSpace : std::uint8_t { Rgb, Cmyk, Lab };

constexpr std::array<std::string_view, 3> json_names(ToneSpace) { return {"Rgb", "Cmyk", "Lab"}; }

// Also read from a one-key object holding {} ({"Lab": {}}).
constexpr marblewick_base::json::EnumOptions json_options(std::type_identity<ToneSpace>) {
  return {.empty_object_is_unit = true};
}

// Levels of one channel. Points and levels are tones 0..1; gamma 0.01..9.99.
// A default-made channel is the identity.
struct LevelsChannel {
  float in_black = 0.0f;
  float in_white = 1.0f;
  float gamma = 1.0f;
  float out_black = 0.0f;
  float out_white = 1.0f;

  bool operator==(const LevelsChannel&) const = default;

  static constexpr std::string_view json_name = "LevelsChannel";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("in_black", &LevelsChannel::in_black),
        json::required("in_white", &LevelsChannel::in_white),
        json::required("gamma", &LevelsChannel::gamma),
        json::required("out_black", &LevelsChannel::out_black),
        json::required("out_white", &LevelsChannel::out_white),
    };
  }
};

// Shifts applied to one hue range of a hue/saturation adjustment.
struct HueRange {
  float hue = 0.0f;         // degrees, -180..180
  float saturation = 0.0f;  // -100..100
  float lightness = 0.0f;   // -100..100
  // Hue angles in degrees, increasing round the circle: fade-in starts,
  // full strength starts, full strength ends, fade-out ends.
  std::array<float, 4> bounds{};

  bool operator==(const HueRange&) const = default;

  // The bounds in canonical form: each bound within one turn after the one
  // before, the whole range spanning at most 359 degrees, and the centre of
  // the full-strength span moved by whole turns into -30..330 (330 itself
  // goes to -30). Bounds holding a NaN or an infinity give the standard reds
  // range. Arithmetic in 32-bit floats.
  static std::array<float, 4> canonical_bounds(std::array<float, 4> bounds);

  static constexpr std::string_view json_name = "HueRange";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("hue", &HueRange::hue),
        json::required("saturation", &HueRange::saturation),
        json::required("lightness", &HueRange::lightness),
        json::required("bounds", &HueRange::bounds),
    };
  }
};

// The six standard hue ranges (reds, yellows, greens, cyans, blues,
// magentas), no shifts: centred on their colour's hue, full strength 15
// degrees either side, fading over the next 30.
constexpr std::array<HueRange, 6> standard_hue_ranges() {
  return {{
      {0.0f, 0.0f, 0.0f, {-45.0f, -15.0f, 15.0f, 45.0f}},
      {0.0f, 0.0f, 0.0f, {15.0f, 45.0f, 75.0f, 105.0f}},
      {0.0f, 0.0f, 0.0f, {75.0f, 105.0f, 135.0f, 165.0f}},
      {0.0f, 0.0f, 0.0f, {135.0f, 165.0f, 195.0f, 225.0f}},
      {0.0f, 0.0f, 0.0f, {195.0f, 225.0f, 255.0f, 285.0f}},
      {0.0f, 0.0f, 0.0f, {255.0f, 285.0f, 315.0f, 345.0f}},
  }};
}

// The numbers of a colour-lookup table, shared by every copy of the records
// that hold it and never changed in place (a new table replaces the handle),
// so copying a document never copies them. Entries are output red, green,
// blue; for a cube of `size` entries per axis the entry of input indices
// r, g, b starts at element (r + size * (g + size * b)) * 3.
class LutTable {
 public:
  LutTable() = default;  // no numbers
  explicit LutTable(std::vector<float> values);

  std::span<const float> values() const;
  // Whether both handles hold the very same numbers (copies of one table).
  bool shares_values_with(const LutTable& other) const { return values_ == other.values_; }

  // By content: equal lengths and equal numbers (a NaN never equals).
  friend bool operator==(const LutTable& a, const LutTable& b);

  // JSON: a plain array of the numbers. A shared handle is no field the
  // record layer can describe, so the table reads and writes itself.
  static marblewick_base::json::Status json_read(const nlohmann::json& in, LutTable& out,
                                                 marblewick_base::json::ReadMode mode);
  static bool json_visit(marblewick_base::json::Visitor& v, const LutTable& table);

 private:
  std::shared_ptr<const std::vector<float>> values_;
};

// A gradient map stop: location 0..1, then the colour's red, green, blue 0..1.
using GradientStop = std::pair<float, std::array<float, 3>>;

// ---- the 17 kinds, in their fixed order ----

struct BrightnessContrast {
  float brightness = 0.0f;  // -150..150
  float contrast = 0.0f;    // -50..100
  bool legacy = false;      // the older formula

  bool operator==(const BrightnessContrast&) const = default;

  static constexpr std::string_view json_variant = "BrightnessContrast";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("brightness", &BrightnessContrast::brightness),
        json::required("contrast", &BrightnessContrast::contrast),
        json::required("legacy", &BrightnessContrast::legacy),
    };
  }
};

struct Levels {
  LevelsChannel master{};
  std::array<LevelsChannel, 3> per_channel{};  // the channels of `space`
  ToneSpace space = ToneSpace::Rgb;
  LevelsChannel black{};  // the K channel, used when `space` is Cmyk

  bool operator==(const Levels&) const = default;

  static constexpr std::string_view json_variant = "Levels";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("master", &Levels::master),
        json::required("per_channel", &Levels::per_channel),
        json::with_default("space", &Levels::space),
        json::with_default("black", &Levels::black),
    };
  }
};

// Point curves hold 2 to 19 points each; drawn ("pencil") curves hold the
// 256 points curve_map makes from 256 output levels.
struct Curves {
  std::vector<CurvePoint> master{};
  std::array<std::vector<CurvePoint>, 3> per_channel{};
  ToneSpace space = ToneSpace::Rgb;
  std::vector<CurvePoint> black{};
  bool pencil = false;

  bool operator==(const Curves&) const = default;

  static constexpr std::string_view json_variant = "Curves";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("master", &Curves::master),
        json::required("per_channel", &Curves::per_channel),
        json::with_default("space", &Curves::space),
        json::with_default("black", &Curves::black),
        json::with_default("pencil", &Curves::pencil),
    };
  }
};

struct Exposure {
  float exposure = 0.0f;  // stops, -20..20
  float offset = 0.0f;    // -0.5..0.5
  float gamma = 1.0f;     // 0.01..9.99

  bool operator==(const Exposure&) const = default;

  static constexpr std::string_view json_variant = "Exposure";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("exposure", &Exposure::exposure),
        json::required("offset", &Exposure::offset),
        json::required("gamma", &Exposure::gamma),
    };
  }
};

struct Vibrance {
  float vibrance = 0.0f;    // -100..100
  float saturation = 0.0f;  // -100..100

  bool operator==(const Vibrance&) const = default;

  static constexpr std::string_view json_variant = "Vibrance";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("vibrance", &Vibrance::vibrance),
        json::required("saturation", &Vibrance::saturation),
    };
  }
};

// When `colorize` is set, hue (0..360) and saturation (0..100) are the
// colouring's own; otherwise they are shifts.
struct HueSaturation {
  float hue = 0.0f;
  float saturation = 0.0f;
  float lightness = 0.0f;
  bool colorize = false;
  std::array<HueRange, 6> ranges = standard_hue_ranges();  // reds .. magentas

  bool operator==(const HueSaturation&) const = default;

  static constexpr std::string_view json_variant = "HueSaturation";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("hue", &HueSaturation::hue),
        json::required("saturation", &HueSaturation::saturation),
        json::required("lightness", &HueSaturation::lightness),
        json::required("colorize", &HueSaturation::colorize),
        json::with_default("ranges", &HueSaturation::ranges),
    };
  }
};

// Each triple shifts along cyan-red, magenta-green, yellow-blue, -100..100.
struct ColorBalance {
  std::array<float, 3> shadows{};
  std::array<float, 3> midtones{};
  std::array<float, 3> highlights{};
  bool preserve_luminosity = false;

  bool operator==(const ColorBalance&) const = default;

  static constexpr std::string_view json_variant = "ColorBalance";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("shadows", &ColorBalance::shadows),
        json::required("midtones", &ColorBalance::midtones),
        json::required("highlights", &ColorBalance::highlights),
        json::required("preserve_luminosity", &ColorBalance::preserve_luminosity),
    };
  }
};

struct BlackWhite {
  // Percent per hue range (reds, yellows, greens, cyans, blues, magentas),
  // -200..300.
  std::array<float, 6> weights{};
  std::optional<std::array<float, 3>> tint{};  // red, green, blue 0..1; none: no tint

  bool operator==(const BlackWhite&) const = default;

  static constexpr std::string_view json_variant = "BlackWhite";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("weights", &BlackWhite::weights),
        json::optional("tint", &BlackWhite::tint).required_in_array(),
    };
  }
};

// A photo filter.
struct ZovovFilter {
  std::array<float, 3> color{};  // red, green, blue 0..1
  float density = 0.0f;          // 0..1
  bool preserve_luminosity = false;

  bool operator==(const ZovovFilter&) const = default;

  static constexpr std::string_view json_variant = "ZovovFilter";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("color", &ZovovFilter::color),
        json::required("density", &ZovovFilter::density),
        json::required("preserve_luminosity", &ZovovFilter::preserve_luminosity),
    };
  }
};

// Rows for the red, green and blue outputs; each row holds the shares of
// source red, green, blue and a constant, as fractions -2..2. When
// `monochrome` is set the first row makes the grey of all three channels.
struct ChannelMixer {
  std::array<std::array<float, 4>, 3> matrix{};
  bool monochrome = false;

  bool operator==(const ChannelMixer&) const = default;

  static constexpr std::string_view json_variant = "ChannelMixer";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("matrix", &ChannelMixer::matrix),
        json::required("monochrome", &ChannelMixer::monochrome),
    };
  }
};

// A table is usable only with `size` >= 2 and at least size^3 * 3 numbers;
// the record does not check that.
struct ColorLookup {
  std::string name{};             // the look, or the file the table came from
  std::optional<LutTable> lut{};  // none: the record carries no table
  std::uint32_t size = 0;         // entries along each axis
  bool tetrahedral = false;       // else trilinear
  bool dither = false;

  bool operator==(const ColorLookup&) const = default;

  static constexpr std::string_view json_variant = "ColorLookup";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("name", &ColorLookup::name),
        json::optional("lut", &ColorLookup::lut).required_in_array(),
        json::required("size", &ColorLookup::size),
        json::with_default("tetrahedral", &ColorLookup::tetrahedral),
        json::with_default("dither", &ColorLookup::dither),
    };
  }
};

struct Invert {
  bool operator==(const Invert&) const = default;

  static constexpr std::string_view json_variant = "Invert";
};

struct Posterize {
  std::uint32_t levels = 0;  // per channel, 2..255

  bool operator==(const Posterize&) const = default;

  static constexpr std::string_view json_variant = "Posterize";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{json::required("levels", &Posterize::levels)};
  }
};

struct Threshold {
  float level = 0.0f;  // 0..1; the commands store a whole level 1..255 over 255

  bool operator==(const Threshold&) const = default;

  static constexpr std::string_view json_variant = "Threshold";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{json::required("level", &Threshold::level)};
  }
};

struct GradientMap {
  std::vector<GradientStop> stops{};  // the commands keep 2..64, by location
  bool reverse = false;
  bool dither = false;

  bool operator==(const GradientMap&) const = default;

  static constexpr std::string_view json_variant = "GradientMap";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("stops", &GradientMap::stops),
        json::required("reverse", &GradientMap::reverse),
        json::with_default("dither", &GradientMap::dither),
    };
  }
};

struct SelectiveColor {
  bool relative = false;  // else absolute
  // Cyan, magenta, yellow, black changes in percent (-100..100) for reds,
  // yellows, greens, cyans, blues, magentas, whites, neutrals, blacks.
  std::array<std::array<float, 4>, 9> adjustments{};

  bool operator==(const SelectiveColor&) const = default;

  static constexpr std::string_view json_variant = "SelectiveColor";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("relative", &SelectiveColor::relative),
        json::required("adjustments", &SelectiveColor::adjustments),
    };
  }
};

// A PSD adjustment block kept as it was read, so it can be written back
// (only when `psd_key` is exactly four bytes long).
struct Unsupported {
  std::string psd_key{};
  std::vector<std::uint8_t> raw{};

  bool operator==(const Unsupported&) const = default;

  static constexpr std::string_view json_variant = "Unsupported";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("psd_key", &Unsupported::psd_key),
        json::required("raw", &Unsupported::raw),
    };
  }
};

// The content of an adjustment layer. A kind's index is its position here;
// the order is fixed (error texts list the kinds in it). Copies share the
// colour-lookup table; equality compares kinds and then fields, tables by
// content.
using Adjustment =
    std::variant<BrightnessContrast, Levels, Curves, Exposure, Vibrance, HueSaturation,
                 ColorBalance, BlackWhite, ZovovFilter, ChannelMixer, ColorLookup, Invert,
                 Posterize, Threshold, GradientMap, SelectiveColor, Unsupported>;

// ---- JSON form ----
//
// Invert is the string "Invert"; every other kind an object with the one key
// of its name, holding its fields in declaration order. Reading also takes a
// kind's fields as an array in that order, where only trailing defaulted
// fields may be left off (an optional value must then be given, null for
// none), and takes {} as well as null as the data of "Invert" and of a
// ToneSpace written as a one-key object. Errors are the record layer's
// texts; the first one ends the reading and nothing partial is returned.
// Read and written through the entry points (libs/base/json/entry.hpp);
// number paths name the kind first ("Levels.per_channel[1].gamma").

constexpr marblewick_base::json::EnumOptions json_options(std::type_identity<Adjustment>) {
  return {.name = "Adjustment",
          .empty_object_is_unit = true,
          .struct_arrays = true,
          .named_data_errors = true};
}

// The path of the first NaN or infinite number in written order, or none
// when every number is finite.
std::optional<std::string> first_non_finite(const Adjustment& adjustment);

// ---- curve helpers (32-bit float arithmetic; inputs are i / 255) ----

// The 256 points of a drawn curve from its output levels: point i is
// (i / 255, the last finite level at or before i, clamped to 0..1; 0 before
// any). Levels beyond the 256th are ignored.
std::vector<CurvePoint> curve_map(std::span<const float> levels);

// The curve through `points` (any order; non-finite points dropped) sampled
// at the 256 inputs i / 255: piecewise linear, flat beyond the outermost
// points, clamped to 0..1. Fewer than two finite points give the identity.
std::array<float, 256> curve_map_outputs(std::span<const CurvePoint> points);

}  // namespace marblewick_doc::adjust
