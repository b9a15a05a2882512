#include "libs/compose/adjust/modes.hpp"

#include <cmath>
#include <variant>
#include <vector>

#include "libs/base/num_cast.hpp"
#include "libs/color/convert.hpp"
#include "libs/compose/adjust/apply.hpp"
#include "libs/compose/adjust/brightness.hpp"
#include "libs/compose/adjust/numeric.hpp"

namespace marblewick_compose::adjust {

namespace {

namespace doc = marblewick_doc::adjust;
namespace convert = marblewick_color::convert;
using detail::Rgb;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;

constexpr float NEUTRAL_CHROMA = 128.0f / 255.0f;

bool is_stored_kind(const Adjustment& a) {
  return std::holds_alternative<doc::Invert>(a) || std::holds_alternative<doc::Posterize>(a) ||
         std::holds_alternative<doc::Threshold>(a);
}

std::array<float, 3> stored_lab(const Rgb& rgb) {
  const std::array<float, 3> lab = convert::srgb_to_lab(rgb);
  return {lab[0] / 100.0f, (lab[1] + 128.0f) / 255.0f, (lab[2] + 128.0f) / 255.0f};
}

Rgb from_stored_lab(const std::array<float, 3>& v) {
  return convert::lab_to_srgb({v[0] * 100.0f, v[1] * 255.0f - 128.0f, v[2] * 255.0f - 128.0f});
}

void set_rgb(Pixel& px, const Rgb& rgb) {
  px[0] = rgb[0];
  px[1] = rgb[1];
  px[2] = rgb[2];
}

// ---- CMYK documents ----

bool apply_cmyk(const Adjustment& adjustment, std::span<Pixel> pixels, Depth depth) {
  if (is_stored_kind(adjustment)) {
    for (Pixel& px : pixels) {
      if (px[3] <= 0.0f) continue;
      std::array<float, 4> inks = convert::rgb_to_cmyk({px[0], px[1], px[2]});
      stored_channels(adjustment, ColorMode::Cmyk, depth, inks, 4);
      set_rgb(px, convert::cmyk_to_rgb(inks));
    }
    return true;
  }
  if (const auto* bc = std::get_if<doc::BrightnessContrast>(&adjustment)) {
    const ToneTable table = ink_brightness_contrast_lut(bc->legacy, bc->brightness, bc->contrast);
    for (Pixel& px : pixels) {
      if (px[3] <= 0.0f) continue;
      std::array<float, 4> inks = convert::rgb_to_cmyk({px[0], px[1], px[2]});
      for (float& ink : inks) ink = 1.0f - lookup(table, detail::clamp01(1.0f - ink));
      set_rgb(px, convert::cmyk_to_rgb(inks));  // written directly, not as a difference
    }
    return true;
  }
  const auto* hs = std::get_if<doc::HueSaturation>(&adjustment);
  if (std::holds_alternative<doc::ColorBalance>(adjustment) || (hs != nullptr && !hs->colorize)) {
    std::vector<float> inks(pixels.size() * 4);
    for (std::size_t n = 0; n < pixels.size(); ++n) {
      const std::array<float, 4> c =
          convert::rgb_to_cmyk({pixels[n][0], pixels[n][1], pixels[n][2]});
      for (std::size_t k = 0; k < 4; ++k) inks[n * 4 + k] = c[k];
    }
    apply_cmy(adjustment, inks, pixels.size(), depth);
    for (std::size_t n = 0; n < pixels.size(); ++n) {
      if (pixels[n][3] <= 0.0f) continue;
      set_rgb(pixels[n], convert::cmyk_to_rgb(
                             {inks[n * 4], inks[n * 4 + 1], inks[n * 4 + 2], inks[n * 4 + 3]}));
    }
    return true;
  }
  return false;
}

// ---- Lab documents ----

void lab_brightness_contrast(const doc::BrightnessContrast& bc, std::span<Pixel> pixels) {
  const LegacyBrightnessContrast legacy = LegacyBrightnessContrast::of(bc.brightness, bc.contrast);
  const ToneTable table = bc.legacy ? ToneTable{} : modern_lut(bc.brightness, bc.contrast);
  for (Pixel& px : pixels) {
    if (px[3] <= 0.0f) continue;
    const std::array<float, 3> lab = convert::srgb_to_lab({px[0], px[1], px[2]});
    const float l = lab[0] / 100.0f;
    const float moved =
        bc.legacy ? detail::clamp01(legacy.map(l, LEGACY_PIVOT_INTEGER)) : lookup(table, l);
    if (moved == l) continue;
    // The difference of two conversions, so unmoved error never reaches the pixel.
    const Rgb changed = convert::lab_to_srgb({moved * 100.0f, lab[1], lab[2]});
    const Rgb unchanged = convert::lab_to_srgb(lab);
    for (std::size_t c = 0; c < 3; ++c) px[c] = detail::clamp01(px[c] + changed[c] - unchanged[c]);
  }
}

bool apply_lab(const Adjustment& adjustment, std::span<Pixel> pixels,
               const marblewick_geom::Rect& rect, Depth depth) {
  if (const auto* bc = std::get_if<doc::BrightnessContrast>(&adjustment)) {
    lab_brightness_contrast(*bc, pixels);
    return true;
  }
  if (std::holds_alternative<doc::Invert>(adjustment) ||
      std::holds_alternative<doc::Posterize>(adjustment)) {
    for (Pixel& px : pixels) {
      if (px[3] <= 0.0f) continue;
      std::array<float, 3> v = stored_lab({px[0], px[1], px[2]});
      stored_channels(adjustment, ColorMode::Lab, depth, v, 3);
      set_rgb(px, from_stored_lab(v));
    }
    return true;
  }
  if (const auto* th = std::get_if<doc::Threshold>(&adjustment)) {
    const std::int64_t t = threshold_t(th->level);
    for (Pixel& px : pixels) {
      if (px[3] <= 0.0f) continue;
      const float l = convert::srgb_to_lab({px[0], px[1], px[2]})[0];
      const float v = t <= detail::eight_bit_level(l / 100.0f) ? 1.0f : 0.0f;
      set_rgb(px, {v, v, v});
    }
    return true;
  }
  if (const auto* gm = std::get_if<doc::GradientMap>(&adjustment)) {
    const std::int64_t width = rect.width() > 1 ? rect.width() : 1;
    for (std::size_t n = 0; n < pixels.size(); ++n) {
      Pixel& px = pixels[n];
      if (px[3] <= 0.0f) continue;
      float y = detail::clamp01(convert::srgb_to_lab({px[0], px[1], px[2]})[0] / 100.0f);
      if (gm->reverse) y = 1.0f - y;
      Rgb out = gradient_map_at(*gm, y);
      if (gm->dither) {
        const auto i = static_cast<std::int64_t>(n);
        const float offset = dither_offset(rect.x0 + i % width, rect.y0 + i / width);
        for (float& v : out) v = detail::clamp01(v + offset);
      }
      set_rgb(px, out);
    }
    return true;
  }
  return false;
}

}  // namespace

void apply_adjustment(const Adjustment& adjustment, std::span<Pixel> pixels,
                      const marblewick_geom::Rect& rect,
                      marblewick_base::OnceCell<ToneTables>* prepared,
                      std::optional<float> tone_gamma, Depth depth, ColorMode mode) {
  const auto* lv = std::get_if<doc::Levels>(&adjustment);
  const auto* cv = std::get_if<doc::Curves>(&adjustment);
  const bool float_rgb_levels =
      lv != nullptr && lv->space == ToneSpace::Rgb && depth == SampleType::F32;
  if (prepared != nullptr && (lv != nullptr || cv != nullptr) && !float_rgb_levels) {
    const std::array<bool, 3> unchanged = float_tone_identity(adjustment, depth);
    if (unchanged[0] && unchanged[1] && unchanged[2]) return;
    const ToneTables& tables =
        prepared->get_or_build([&] { return tone_luts_depth(adjustment, depth); });
    apply_tone(pixels, lv != nullptr ? lv->space : cv->space, tables, unchanged);
    return;
  }
  apply_in(adjustment, pixels, rect, tone_gamma, depth, mode);
}

void apply_in(const Adjustment& adjustment, std::span<Pixel> pixels,
              const marblewick_geom::Rect& rect, std::optional<float> tone_gamma, Depth depth,
              ColorMode mode) {
  if (mode == ColorMode::Cmyk && apply_cmyk(adjustment, pixels, depth)) return;
  if (mode == ColorMode::Lab && apply_lab(adjustment, pixels, rect, depth)) return;
  apply_depth(adjustment, pixels, rect, tone_gamma, depth);
}

void apply_cmy(const Adjustment& adjustment, std::span<float> inks, std::size_t count, Depth) {
  std::vector<Pixel> px(count);
  for (std::size_t n = 0; n < count; ++n) {
    px[n] = {1.0f - inks[n * 4], 1.0f - inks[n * 4 + 1], 1.0f - inks[n * 4 + 2], 1.0f};
  }
  // No tone gamma and no depth: the integer paths, tables not quantised.
  apply_depth(adjustment, px, marblewick_geom::Rect{}, std::nullopt, std::nullopt);
  for (std::size_t n = 0; n < count; ++n) {
    for (std::size_t k = 0; k < 3; ++k) inks[n * 4 + k] = detail::clamp01(1.0f - px[n][k]);
  }
}

void stored_channels(const Adjustment& adjustment, ColorMode mode, Depth depth,
                     std::span<float> values, std::size_t count) {
  const std::size_t n = count < values.size() ? count : values.size();
  if (std::holds_alternative<doc::Invert>(adjustment)) {
    // Lab at 16 and 32 bits keeps the neutral 128/255 where it is.
    const bool centred =
        mode == ColorMode::Lab && (depth == SampleType::U16 || depth == SampleType::F32);
    for (std::size_t i = 0; i < n; ++i) {
      const float top = centred && i > 0 ? 256.0f / 255.0f : 1.0f;
      values[i] = top - detail::clamp01(values[i]);
    }
    return;
  }
  if (const auto* ps = std::get_if<doc::Posterize>(&adjustment)) {
    for (std::size_t i = 0; i < n; ++i) {
      values[i] = mode == ColorMode::Cmyk ? 1.0f - posterize_in(1.0f - values[i], ps->levels, depth)
                                          : posterize_in(values[i], ps->levels, depth);
    }
    return;
  }
  if (const auto* th = std::get_if<doc::Threshold>(&adjustment)) {
    const std::int64_t t = threshold_t(th->level);
    if (mode == ColorMode::Lab) {
      if (n > 0) values[0] = t <= detail::eight_bit_level(values[0]) ? 1.0f : 0.0f;
      for (std::size_t i = 1; i < n && i < 3; ++i) values[i] = NEUTRAL_CHROMA;
      return;
    }
    std::array<float, 4> ink{};
    for (std::size_t i = 0; i < n && i < 4; ++i) ink[i] = detail::clamp01(values[i]);
    const float lum =
        255.0f * (1.0f - ink[3]) *
        (0.299f * (1.0f - ink[0]) + 0.587f * (1.0f - ink[1]) + 0.114f * (1.0f - ink[2]));
    const std::array<float, 4> out = marblewick_base::saturating_round<std::int64_t>(lum) < t
                                         ? std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}
                                         : std::array<float, 4>{};
    for (std::size_t i = 0; i < n && i < 4; ++i) values[i] = out[i];
  }
}

}  // namespace marblewick_compose::adjust
