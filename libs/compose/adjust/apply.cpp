// The RGB adjustment step: one function per kind, dispatched by `apply_depth`.

#include "libs/compose/adjust/apply.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <variant>

#include "libs/base/num_cast.hpp"
#include "libs/color/blend.hpp"
#include "libs/compose/adjust/brightness.hpp"
#include "libs/compose/adjust/color_balance.hpp"
#include "libs/compose/adjust/hue_saturation.hpp"
#include "libs/compose/adjust/lut3d.hpp"
#include "libs/compose/adjust/numeric.hpp"
#include "libs/compose/adjust/selective_color.hpp"
#include "libs/compose/adjust/vibrance.hpp"
#include "libs/compose/adjust/zovov_filter.hpp"

namespace marblewick_compose::adjust {

namespace {

namespace doc = marblewick_doc::adjust;
namespace blend = marblewick_color::blend;
using detail::Rgb;
using marblewick_color::SampleType;

constexpr std::array<std::array<int, 4>, 4> BAYER{
    {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

// Runs `f` (colour and pixel index in, colour out) on the visible pixels.
template <class F>
void map_rgb_indexed(std::span<Pixel> pixels, F&& f) {
  for (std::size_t n = 0; n < pixels.size(); ++n) {
    Pixel& px = pixels[n];
    if (px[3] <= 0.0f) continue;
    const Rgb out = f(Rgb{px[0], px[1], px[2]}, n);
    px[0] = out[0];
    px[1] = out[1];
    px[2] = out[2];
  }
}

// The document position of pixel n of a run laid over `rect`.
struct Placement {
  std::int64_t x0, y0, width;

  explicit Placement(const marblewick_geom::Rect& rect)
      : x0(rect.x0), y0(rect.y0), width(rect.width() > 1 ? rect.width() : 1) {}

  float dither(std::size_t n) const {
    const auto i = static_cast<std::int64_t>(n);
    return dither_offset(x0 + i % width, y0 + i / width);
  }
};

Rgb dithered(Rgb c, float offset) {
  for (float& v : c) v = detail::clamp01(v + offset);
  return c;
}

struct Step {
  const Adjustment& adjustment;
  std::span<Pixel> pixels;
  const marblewick_geom::Rect& rect;
  std::optional<float> tone_gamma;
  Depth depth;

  bool hdr() const { return depth == SampleType::F32; }

  void operator()(const doc::BrightnessContrast& bc) const {
    if (bc.legacy) {
      const LegacyBrightnessContrast map = LegacyBrightnessContrast::of(bc.brightness, bc.contrast);
      if (hdr()) {
        map_rgb(pixels, [&](Rgb c) {
          for (float& v : c) v = map.map(v, LEGACY_PIVOT_FLOAT);
          return c;
        });
      } else {
        map_rgb(pixels, [&](Rgb c) {
          for (float& v : c) v = detail::clamp01(map.map(v, LEGACY_PIVOT_INTEGER));
          return c;
        });
      }
      return;
    }
    const ToneTable table = modern_lut(bc.brightness, bc.contrast);
    map_rgb(pixels, [&](Rgb c) {
      for (float& v : c) v = lookup(table, v);
      return c;
    });
  }

  void operator()(const doc::Levels& lv) const {
    if (lv.space != ToneSpace::Rgb || !hdr()) {
      tables(lv);
      return;
    }
    const std::array<bool, 3> neutral = levels_neutral_channels(lv.per_channel);
    const bool master_neutral = levels_neutral(lv.master);
    if (neutral[0] && neutral[1] && neutral[2] && master_neutral) return;
    map_rgb(pixels, [&](Rgb c) {
      for (std::size_t k = 0; k < 3; ++k) {
        if (!neutral[k]) c[k] = levels_float(lv.per_channel[k], c[k]);
        if (!master_neutral) c[k] = levels_float(lv.master, c[k]);
      }
      return c;
    });
  }

  void operator()(const doc::Curves& cv) const { tables(cv); }

  // Levels and Curves through tables built for this call.
  template <class Kind>
  void tables(const Kind& kind) const {
    const std::array<bool, 3> unchanged = float_tone_identity(adjustment, depth);
    if (unchanged[0] && unchanged[1] && unchanged[2]) return;
    apply_tone(pixels, kind.space, tone_luts_depth(adjustment, depth), unchanged);
  }

  void operator()(const doc::Exposure& ex) const {
    const float e = std::pow(2.0f, ex.exposure);
    const float g = detail::at_least(ex.gamma, 0.01f);
    if (hdr()) {
      map_rgb(pixels, [&](Rgb c) {
        for (float& v : c) {
          v = v * e + ex.offset;
          if (g != 1.0f) v = std::copysign(std::pow(std::fabs(v), 1.0f / g), v);
        }
        return c;
      });
      return;
    }
    const float d = tone_gamma.value_or(2.2f);
    map_rgb(pixels, [&](Rgb c) {
      for (float& v : c) {
        float c1 = std::fmax(v, 0.0f);
        if (d != 1.0f) c1 = std::pow(c1, d);
        float c2 = std::fmax(c1 * e + ex.offset, 0.0f);
        if (g != 1.0f) c2 = std::fmax(std::pow(c2, 1.0f / g), 0.0f);
        const float c3 = d != 1.0f ? std::pow(c2, 1.0f / d) : c2;
        v = detail::clamp01(c3);
      }
      return c;
    });
  }

  void operator()(const doc::Vibrance& vb) const {
    const float cap = hdr() ? std::numeric_limits<float>::infinity() : 1.0f;
    const float v = vb.vibrance / 100.0f;
    const float s = vb.saturation / 100.0f;
    map_rgb(pixels, [&](Rgb c) { return vibrance_px(c, tone_gamma, v, s, cap); });
  }

  void operator()(const doc::HueSaturation& hs) const {
    map_rgb(pixels, HueSaturationOp(hs, depth));
  }

  void operator()(const doc::ColorBalance& cb) const { map_rgb(pixels, ColorBalanceOp(cb)); }

  void operator()(const doc::BlackWhite& bw) const {
    map_rgb(pixels, [&](Rgb c) {
      const float grey = black_white_gray(c, bw.weights);
      if (!bw.tint) return Rgb{grey, grey, grey};
      if (hdr()) {
        return blend::blend_rgb_within(marblewick_color::blend::BlendMode::Color,
                                       Rgb{grey, grey, grey}, *bw.tint, blend::float_ceiling);
      }
      Rgb out = blend::set_lum_within(*bw.tint, grey, 1.0f);
      for (float& v : out) v = detail::clamp01(v);
      return out;
    });
  }

  void operator()(const doc::ZovovFilter& zf) const {
    map_rgb(pixels, ZovovFilterOp(zf, tone_gamma, depth));
  }

  void operator()(const doc::ChannelMixer& mx) const {
    std::array<std::array<float, 4>, 3> m = mx.matrix;
    if (hdr()) {
      for (std::array<float, 4>& row : m) {
        for (std::size_t k = 0; k < 3; ++k) row[k] = std::trunc(row[k] * 1024.0f) / 1024.0f;
        row[3] = row[3] * 255.0f / 512.0f;
      }
    }
    const bool clamp = !hdr();
    const auto row = [&](const std::array<float, 4>& w, const Rgb& c) {
      const float v = c[0] * w[0] + c[1] * w[1] + c[2] * w[2] + w[3];
      return clamp ? detail::clamp01(v) : v;
    };
    map_rgb(pixels, [&](Rgb c) {
      if (mx.monochrome) {
        const float grey = row(m[0], c);
        return Rgb{grey, grey, grey};
      }
      return Rgb{row(m[0], c), row(m[1], c), row(m[2], c)};
    });
  }

  void operator()(const doc::ColorLookup& cl) const {
    if (!cl.lut) return;
    const std::span<const float> table = cl.lut->values();
    if (!lut3d_usable(table, cl.size)) return;
    const Placement at(rect);
    map_rgb_indexed(pixels, [&](const Rgb& c, std::size_t n) {
      const Rgb out = lut3d_sample(table, cl.size, c, cl.tetrahedral);
      return cl.dither ? dithered(out, at.dither(n)) : out;
    });
  }

  void operator()(const doc::Invert&) const {
    map_rgb(pixels, [](Rgb c) {
      for (float& v : c) v = 1.0f - v;
      return c;
    });
  }

  void operator()(const doc::Posterize& ps) const {
    map_rgb(pixels, [&](Rgb c) {
      for (float& v : c) v = posterize_in(v, ps.levels, depth);
      return c;
    });
  }

  void operator()(const doc::Threshold& th) const {
    map_rgb(pixels, [&](const Rgb& c) {
      const float v = threshold_white(c, depth, th.level) ? 1.0f : 0.0f;
      return Rgb{v, v, v};
    });
  }

  void operator()(const doc::GradientMap& gm) const {
    const Placement at(rect);
    map_rgb_indexed(pixels, [&](const Rgb& c, std::size_t n) {
      float y = 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
      if (gm.reverse) y = 1.0f - y;
      const Rgb out = gradient_map_at(gm, y);
      return gm.dither ? dithered(out, at.dither(n)) : out;
    });
  }

  void operator()(const doc::SelectiveColor& sc) const {
    map_rgb(pixels, [&](const Rgb& c) { return selective_color(c, sc.relative, sc.adjustments); });
  }

  // Imported parameters without effect on pixels.
  void operator()(const doc::Unsupported&) const {}
};

}  // namespace

void apply_depth(const Adjustment& adjustment, std::span<Pixel> pixels,
                 const marblewick_geom::Rect& rect, std::optional<float> tone_gamma, Depth depth) {
  std::visit(Step{adjustment, pixels, rect, tone_gamma, depth}, adjustment);
}

float posterize_in(float v, std::uint32_t levels, Depth depth) {
  const std::uint32_t count = levels < 2 ? 2 : (levels > 255 ? 255 : levels);
  const double l = count;
  const double c = detail::clamp01(v);
  if (depth == SampleType::U16) {
    // Levels chosen on the 15-bit scale, the result on the 8-bit one.
    const double s = std::round(c * 32768.0);
    const double k = std::fmin(std::floor(s * l / 32768.0), l - 1.0);
    const double n = std::floor((std::floor(k * 32768.0 / (l - 1.0)) * 255.0 + 16384.0) / 32768.0);
    return static_cast<float>(n) / 255.0f;
  }
  const double s = std::round(static_cast<double>(detail::clamp01(v) * 255.0f));
  const double k = std::fmin(std::floor(s * l / 256.0), l - 1.0);
  return static_cast<float>(std::floor(k * 255.0 / (l - 1.0))) / 255.0f;
}

float dither_offset(std::int64_t x, std::int64_t y) {
  const auto mod4 = [](std::int64_t v) { return static_cast<std::size_t>(((v % 4) + 4) % 4); };
  const float m = static_cast<float>(BAYER[mod4(y)][mod4(x)]);
  return ((m + 0.5f) * 0.0625f - 0.5f) / 255.0f;
}

std::array<float, 3> gradient_map_at(const GradientMap& map, float y) {
  const auto& stops = map.stops;
  if (stops.empty()) return {y, y, y};
  if (stops.size() == 1 || y <= stops.front().first) return stops.front().second;
  for (std::size_t k = 1; k < stops.size(); ++k) {
    if (!(y <= stops[k].first)) continue;
    const float p0 = stops[k - 1].first;
    const float p1 = stops[k].first;
    const float t = p1 > p0 ? (y - p0) / (p1 - p0) : 0.0f;
    const Rgb& a = stops[k - 1].second;
    const Rgb& b = stops[k].second;
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
  }
  return stops.back().second;
}

float black_white_gray(const std::array<float, 3>& c, const std::array<float, 6>& w) {
  const float r = c[0];
  const float g = c[1];
  const float b = c[2];
  const float mx = std::fmax(std::fmax(r, g), b);
  const float mn = std::fmin(std::fmin(r, g), b);
  const float md = r + g + b - mx - mn;
  // Primary weight by the largest channel, secondary by the smallest.
  const float primary = (r >= g && r >= b) ? w[0] : (g >= b ? w[2] : w[4]);
  const float secondary = (g >= b && r >= b) ? w[1] : (r <= g ? w[3] : w[5]);
  return detail::clamp01(mn + (mx - md) * primary / 100.0f + (md - mn) * secondary / 100.0f);
}

}  // namespace marblewick_compose::adjust
