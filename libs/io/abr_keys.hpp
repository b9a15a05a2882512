#pragma once
// The dictionary between a brush preset descriptor of a brush file (.abr)
// and the brush model: how each key is read into the model. A key stored
// twice counts by its first item; a value of the wrong kind or a number
// that is not finite counts as absent.

#include "libs/paint/brush/settings.hpp"
#include "libs/psd/descriptor.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace marblewick_io::abr_keys {

using marblewick_psd::descriptor::Descriptor;
using marblewick_psd::descriptor::Value;
namespace brush = marblewick_paint::brush;

// The top-level keys the importer recognises; every other one is reported
// as ignored.
extern const std::array<std::string_view, 59> TOP_LEVEL_KEYS;

// Warnings of one file: distinct, in byte order.
using WarningSet = std::set<std::string>;

inline constexpr std::string_view INITIAL_ROTATION_WARNING = "\"Initial Rotation\" control mapped to Rotation";
inline constexpr std::string_view TOOL_BLEND_WARNING = "tool blend modes stored with presets are not applied";

// A number item (doub, UntF whatever its unit, long, comp) that is finite.
std::optional<double> number(const Descriptor& d, std::string_view key);
std::optional<bool> boolean(const Descriptor& d, std::string_view key);
// TEXT without its trailing NUL units; none when absent, of another kind or
// not well-formed UTF-16.
std::optional<std::string> text(const Descriptor& d, std::string_view key);
// The descriptor of an Objc or GlbO item.
const Descriptor* object(const Descriptor& d, std::string_view key);
// The value id of the first item with the key when it is an enum.
std::optional<std::string> enum_value(const Descriptor& d, std::string_view key);
std::optional<brush::MaskMode> mask_mode(const std::optional<std::string>& id);

// A variance descriptor (none: every default) as a dynamic with the
// identity curve; control code 7 adds its warning.
brush::Dynamic dynamic(const Descriptor* variance, WarningSet& warnings);

// The tip descriptor's size, shape and spacing keys into the brush;
// `default_size` is the larger side of a sampled tip as stored, else 20.
void read_tip_keys(const Descriptor& tip, float default_size, brush::BrushSettings& out);

// The sections after the tip, in their order, except the texture pattern
// and the dual brush tip, which need the file (the caller reads them).
void read_shape_dynamics(const Descriptor& d, brush::BrushSettings& out, WarningSet& warnings);
void read_scattering(const Descriptor& d, brush::BrushSettings& out, WarningSet& warnings);
// Reads the texture switch and settings; true when the pattern should be
// looked up from "Txtr".
bool read_texture(const Descriptor& d, brush::BrushSettings& out, WarningSet& warnings);
void read_color_dynamics(const Descriptor& d, brush::BrushSettings& out, WarningSet& warnings);
void read_transfer(const Descriptor& d, brush::BrushSettings& out, WarningSet& warnings);
void read_pose(const Descriptor& d, brush::BrushSettings& out);
void read_switches(const Descriptor& d, brush::BrushSettings& out);
void read_tool_options(const Descriptor& tool, brush::BrushSettings& out, WarningSet& warnings);
// The dual brush's keys but its tip and size: the tip descriptor's
// hardness, roundness, angle and spacing, then the dual descriptor's own.
void read_dual_keys(const Descriptor& dual_descriptor, const Descriptor* tip,
                    brush::DualBrush& dual, WarningSet& warnings);

}  // namespace marblewick_io::abr_keys

// The writing side: each key as the export writes it.
namespace marblewick_io::abr_keys::write {

// x rounded to four decimals, halves away from zero.
double dec4(double x);
// x rounded to an integer, halves away from zero, saturated to 32 bits; NaN 0.
std::int32_t rnd(double x);

Value percentage(double fraction);  // UntF "#Prc", dec4(fraction × 100)
Value pixels(double size);          // UntF "#Pxl", dec4(size)
Value degrees(double angle);        // UntF "#Ang", dec4(angle)
Value integer(std::int32_t v);
Value flag(bool v);
Value text(std::string_view t);     // with a terminating NUL unit
Value object(Descriptor d);
Value mask_mode(brush::MaskMode mode);  // enum of type "BlnM"
Descriptor descriptor(std::string_view class_id);

// The variance descriptor of a dynamic (its curve is not carried).
Descriptor dynamic(const brush::Dynamic& d);
// Count clamped to 1..16, 0 giving 1.
std::int32_t count(std::uint32_t c);

// Appends a section's keys after its switch.
void shape_dynamics(Descriptor& out, const brush::ShapeDynamics& s);
void scattering(Descriptor& out, const brush::Scattering& s);
// Texture keys; `pattern` is the "Txtr" reference.
void texture(Descriptor& out, const brush::Texture& t, Descriptor pattern);
void transfer(Descriptor& out, const brush::Transfer& t);
void color_dynamics(Descriptor& out, const brush::ColorDynamics& c);
void pose(Descriptor& out, const brush::Pose& p);
Descriptor tool_options(const brush::BrushSettings& b);

}  // namespace marblewick_io::abr_keys::write
