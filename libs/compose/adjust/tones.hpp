#pragma once
// Tone tables: the lookup tables that carry Levels and Curves adjustments and
// layer-effect contours, their builders, and their application to pixels.
//
// A tone table has TONE_TABLE_SIZE entries; entry i is the output for the
// input i / 4095. Every table is read through `lookup`, which clamps the
// input to 0..1 first, so a table never extrapolates. The four tables of a
// set address the channels of the adjustment's tone space: Rgb red, green,
// blue (the fourth unused); Cmyk cyan, magenta, yellow, black, each applied
// to 1 - ink; Lab normalised L, a, b (the fourth unused).
//
// Nothing here fails; builders allocate only the tables they return.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "libs/color/color.hpp"
#include "libs/doc/adjust.hpp"

namespace marblewick_compose::adjust {

using marblewick_doc::adjust::Adjustment;
using marblewick_doc::adjust::CurvePoint;
using marblewick_doc::adjust::LevelsChannel;
using marblewick_doc::adjust::ToneSpace;

// A compositor pixel: red, green, blue, alpha; straight alpha, sRGB-encoded.
using Pixel = std::array<float, 4>;

// The document's sample type, or none: no quantisation, as for F32.
using Depth = std::optional<marblewick_color::SampleType>;

inline constexpr std::size_t TONE_TABLE_SIZE = 4096;

// TONE_TABLE_SIZE 32-bit floats, normally within 0..1.
using ToneTable = std::vector<float>;

// Tables 0..3 by the channels of the tone space (see above).
using ToneTables = std::array<ToneTable, 4>;

// Entry i = i / 4095 in 32-bit floats.
ToneTable identity_table();

// `v` looked up in `table` (any length of at least one entry): the input
// clamped to 0..1 (NaN as 0), scaled to the last index and interpolated
// linearly between the two nearest entries. An empty table panics.
float lookup(std::span<const float> table, float v);

// The smooth curve through `points`: non-finite points dropped (documents
// never hold them), the rest stably sorted by input, near-duplicate
// inputs (closer than 1e-6) reduced to the first, a natural cubic spline in
// 64-bit floats, the end outputs held beyond the end inputs, clamped to
// 0..1. Fewer than two distinct points give the identity.
ToneTable curve_lut(std::span<const CurvePoint> points);

// The freehand curve: non-finite points dropped, sorted by input in the IEEE
// total order, near duplicates reduced, straight lines between the points,
// clamped to 0..1. One point gives a constant table; none the identity.
ToneTable curve_map_lut(std::span<const CurvePoint> points);

// A contour whose corner points (corners[i] for points[i]; missing flags are
// false) break the smooth curve into separately splined segments.
// Non-finite points are dropped as in `curve_lut`.
ToneTable contour_curve_lut(std::span<const CurvePoint> points, const std::vector<bool>& corners);

// The levels of one channel at `x`. Quantised (flag set, q finite and at
// least 1) the input, the gamma curve and the output each land on q steps;
// otherwise the normalised input is clamped to 0..1 and the output is not.
float levels_q(const LevelsChannel& channel, bool quantise, float x, float q);

// The float levels mapping of 32-bit documents: no clamp and no toe; the
// gamma keeps the sign of a negative normalised value.
float levels_float(const LevelsChannel& channel, float v);

// Whether a levels channel is exactly (0, 1, 1, 0, 1).
bool levels_neutral(const LevelsChannel& channel);

// The neutrality of the three `per_channel` entries (red, green, blue).
std::array<bool, 3> levels_neutral_channels(const std::array<LevelsChannel, 3>& per_channel);

// The table set of a Levels or Curves adjustment quantised on q steps when
// `quantise` is set; four identity tables for any other kind.
ToneTables tone_luts_q(const Adjustment& adjustment, bool quantise, float q);

// The table set for a document depth: U8 quantises on 255 steps, U16 on
// 32768; F32 and none do not. Rgb Levels at F32 use `levels_float`, clamped.
ToneTables tone_luts_depth(const Adjustment& adjustment, Depth depth);

// Per red, green, blue: true when table 0, 1 or 2 leaves its channel
// unchanged. Only an Rgb Curves adjustment at F32 can report any; callers
// skip the adjustment when all three are set.
std::array<bool, 3> float_tone_identity(const Adjustment& adjustment, Depth depth);

// Applies `tables` in `space` to every pixel whose alpha is above 0; alpha
// is never changed. `unchanged` channels are skipped (honoured in Rgb only).
// Lab and Cmyk add the converted difference to the pixel, so a pixel whose
// looked-up values equal its own stays bit for bit; CMYK goes through the
// calling thread's active CMYK space.
void apply_tone(std::span<Pixel> pixels, ToneSpace space, const ToneTables& tables,
                std::array<bool, 3> unchanged);

}  // namespace marblewick_compose::adjust
