// Tone-table sets of Levels and Curves adjustments, and their application in
// the adjustment's tone space.

#include "libs/compose/adjust/tones.hpp"

#include <cmath>
#include <cstddef>
#include <variant>

#include "libs/base/panic.hpp"
#include "libs/color/convert.hpp"
#include "libs/compose/adjust/numeric.hpp"

namespace marblewick_compose::adjust {

namespace {

namespace doc = marblewick_doc::adjust;
using marblewick_color::SampleType;

float table_input(std::size_t i) { return static_cast<float>(i) / 4095.0f; }

ToneTables identity_tables() {
  ToneTable identity = identity_table();
  return {identity, identity, identity, identity};
}

ToneTables levels_tables_q(const doc::Levels& lv, bool quantise, float q) {
  const LevelsChannel master = lv.space == ToneSpace::Lab ? LevelsChannel{} : lv.master;
  const LevelsChannel fourth = lv.space == ToneSpace::Cmyk ? lv.black : LevelsChannel{};
  const std::array<const LevelsChannel*, 4> channels{&lv.per_channel[0], &lv.per_channel[1],
                                                     &lv.per_channel[2], &fourth};
  ToneTables tables;
  for (std::size_t k = 0; k < 4; ++k) {
    ToneTable& t = tables[k];
    t.resize(TONE_TABLE_SIZE);
    for (std::size_t i = 0; i < TONE_TABLE_SIZE; ++i) {
      // The channel first, then the master.
      t[i] = levels_q(master, quantise, levels_q(*channels[k], quantise, table_input(i), q), q);
    }
  }
  return tables;
}

ToneTables curves_tables(const doc::Curves& cv) {
  const auto build = [&](const std::vector<CurvePoint>& points) {
    return cv.pencil ? curve_map_lut(points) : curve_lut(points);
  };
  const ToneTable master = cv.space == ToneSpace::Lab ? identity_table() : build(cv.master);
  const std::vector<CurvePoint> none;
  const std::array<const std::vector<CurvePoint>*, 4> channels{
      &cv.per_channel[0], &cv.per_channel[1], &cv.per_channel[2],
      cv.space == ToneSpace::Cmyk ? &cv.black : &none};
  ToneTables tables;
  for (std::size_t k = 0; k < 4; ++k) {
    // The channel's own curve, then the master looked up at its values.
    ToneTable t = build(*channels[k]);
    for (float& v : t) v = lookup(master, v);
    tables[k] = std::move(t);
  }
  return tables;
}

// Fewer than two points, or exactly (0, 0) and (1, 1).
bool identity_points(const std::vector<CurvePoint>& points) {
  if (points.size() < 2) return true;
  if (points.size() != 2) return false;
  const CurvePoint black{0.0f, 0.0f};
  const CurvePoint white{1.0f, 1.0f};
  return (points[0] == black && points[1] == white) || (points[0] == white && points[1] == black);
}

// Normalised Lab: every channel 0..1, neutral a and b at 128/255.
std::array<float, 3> normalise_lab(std::array<float, 3> lab) {
  return {lab[0] / 100.0f, (lab[1] + 128.0f) / 255.0f, (lab[2] + 128.0f) / 255.0f};
}

std::array<float, 3> denormalise_lab(std::array<float, 3> v) {
  return {v[0] * 100.0f, v[1] * 255.0f - 128.0f, v[2] * 255.0f - 128.0f};
}

// The pixel moved by the difference of two conversions, so that the error
// of converting there and back never reaches it.
void add_difference(Pixel& px, const std::array<float, 3>& changed,
                    const std::array<float, 3>& unchanged) {
  for (std::size_t c = 0; c < 3; ++c) px[c] = detail::clamp01(px[c] + changed[c] - unchanged[c]);
}

void apply_tone_lab(Pixel& px, const ToneTables& t) {
  const std::array<float, 3> lab = marblewick_color::convert::srgb_to_lab({px[0], px[1], px[2]});
  const std::array<float, 3> in = normalise_lab(lab);
  const std::array<float, 3> out{lookup(t[0], in[0]), lookup(t[1], in[1]), lookup(t[2], in[2])};
  if (out == in) return;
  add_difference(px, marblewick_color::convert::lab_to_srgb(denormalise_lab(out)),
                 marblewick_color::convert::lab_to_srgb(lab));
}

void apply_tone_cmyk(Pixel& px, const ToneTables& t) {
  const std::array<float, 4> inks = marblewick_color::convert::rgb_to_cmyk({px[0], px[1], px[2]});
  std::array<float, 4> out;
  for (std::size_t k = 0; k < 4; ++k) out[k] = 1.0f - lookup(t[k], detail::clamp01(1.0f - inks[k]));
  if (out == inks) return;
  add_difference(px, marblewick_color::convert::cmyk_to_rgb(out),
                 marblewick_color::convert::cmyk_to_rgb(inks));
}

}  // namespace

ToneTable identity_table() {
  ToneTable t(TONE_TABLE_SIZE);
  for (std::size_t i = 0; i < TONE_TABLE_SIZE; ++i) t[i] = table_input(i);
  return t;
}

float lookup(std::span<const float> table, float v) {
  if (table.empty()) MW_PANIC("tone table lookup in an empty table: table builders never make one");
  const float last = static_cast<float>(table.size() - 1);
  const float x = (v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * last;  // NaN as 0
  const std::size_t j = static_cast<std::size_t>(x);
  const std::size_t k = j + 1 < table.size() ? j + 1 : table.size() - 1;
  const float f = x - static_cast<float>(j);
  return f * table[k] + (1.0f - f) * table[j];
}

ToneTables tone_luts_q(const Adjustment& adjustment, bool quantise, float q) {
  if (const auto* lv = std::get_if<doc::Levels>(&adjustment))
    return levels_tables_q(*lv, quantise, q);
  if (const auto* cv = std::get_if<doc::Curves>(&adjustment)) return curves_tables(*cv);
  return identity_tables();
}

ToneTables tone_luts_depth(const Adjustment& adjustment, Depth depth) {
  const auto* lv = std::get_if<doc::Levels>(&adjustment);
  if (lv != nullptr && lv->space == ToneSpace::Rgb && depth == SampleType::F32) {
    ToneTables tables;
    for (std::size_t k = 0; k < 3; ++k) {
      ToneTable& t = tables[k];
      t.resize(TONE_TABLE_SIZE);
      for (std::size_t i = 0; i < TONE_TABLE_SIZE; ++i) {
        t[i] = detail::clamp01(
            levels_float(lv->master, levels_float(lv->per_channel[k], table_input(i))));
      }
    }
    tables[3] = identity_table();
    return tables;
  }
  if (depth == SampleType::U8) return tone_luts_q(adjustment, true, 255.0f);
  if (depth == SampleType::U16) return tone_luts_q(adjustment, true, 32768.0f);
  return tone_luts_q(adjustment, false, 0.0f);
}

std::array<bool, 3> float_tone_identity(const Adjustment& adjustment, Depth depth) {
  const auto* cv = std::get_if<doc::Curves>(&adjustment);
  if (cv == nullptr || cv->space != ToneSpace::Rgb || depth != SampleType::F32) return {};
  if (!identity_points(cv->master)) return {};
  return {identity_points(cv->per_channel[0]), identity_points(cv->per_channel[1]),
          identity_points(cv->per_channel[2])};
}

void apply_tone(std::span<Pixel> pixels, ToneSpace space, const ToneTables& tables,
                std::array<bool, 3> unchanged) {
  for (Pixel& px : pixels) {
    if (px[3] <= 0.0f) continue;
    switch (space) {
      case ToneSpace::Rgb:
        for (std::size_t c = 0; c < 3; ++c) {
          if (!unchanged[c]) px[c] = lookup(tables[c], px[c]);
        }
        break;
      case ToneSpace::Lab:
        apply_tone_lab(px, tables);
        break;
      case ToneSpace::Cmyk:
        apply_tone_cmyk(px, tables);
        break;
    }
  }
}

}  // namespace marblewick_compose::adjust
