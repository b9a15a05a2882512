#include "libs/compose/adjust/hue_saturation.hpp"

#include <cmath>
#include <cstddef>

#include "libs/base/num_cast.hpp"
#include "libs/compose/adjust/numeric.hpp"

namespace marblewick_compose::adjust {

namespace {

using detail::Rgb;

// a mod 360 wrapped into 0..360; a non-finite result gives 0.
float wrap_degrees(float a) {
  float r = std::fmod(a, 360.0f);
  if (!std::isfinite(r)) return 0.0f;
  if (r < 0.0f) r += 360.0f;
  return r;
}

float max3(const Rgb& c) { return std::fmax(std::fmax(c[0], c[1]), c[2]); }
float min3(const Rgb& c) { return std::fmin(std::fmin(c[0], c[1]), c[2]); }

// The hue in sixths of a turn (0..6, before any clamp) of a colour whose
// largest channel is mx and whose spread d is not 0.
float hue_sixths(const Rgb& c, float mx, float d) {
  if (mx == c[0]) {
    float h = std::fmod((c[1] - c[2]) / d, 6.0f);
    if (h < 0.0f) h += 6.0f;
    return h;
  }
  if (mx == c[1]) return (c[2] - c[0]) / d + 2.0f;
  return (c[0] - c[1]) / d + 4.0f;
}

float hue_level(float t, float m1, float m2) {
  t = t - std::trunc(t);
  if (t < 0.0f) t += 1.0f;
  if (t < 1.0f / 6.0f) return m1 + (m2 - m1) * 6.0f * t;
  if (t < 0.5f) return m2;
  if (t < 2.0f / 3.0f) return m1 + (m2 - m1) * (2.0f / 3.0f - t) * 6.0f;
  return m1;
}

Rgb colorize(const Rgb& rgb, float x, float sat, float light) {
  const float l = (max3(rgb) + min3(rgb)) / 2.0f;
  const float hue = wrap_degrees(x);
  const float w = std::fmin(std::fabs(sat), 1.0f);
  const float a = light <= 0.0f ? (light + 1.0f) * l : light * (1.0f - l) + l;
  if (w <= 0.0f) return {a, a, a};
  const float m2 = a < 0.5f ? a * (1.0f + w) : a + w - a * w;
  const float m1 = 2.0f * a - m2;
  return hue_rgb(hue / 360.0f, m1, m2);
}

}  // namespace

bool hue_range_active(const HueRange& r) {
  return !(r.hue == 0.0f) || !(r.saturation == 0.0f) || !(r.lightness == 0.0f);
}

HueRangeTables hue_range_tables(const std::array<HueRange, 6>& ranges) {
  HueRangeTables t{ToneTable(TONE_TABLE_SIZE, 0.0f), ToneTable(TONE_TABLE_SIZE, 0.0f),
                   ToneTable(TONE_TABLE_SIZE, 0.0f)};
  for (const HueRange& r : ranges) {
    if (!hue_range_active(r)) continue;
    const float a = r.bounds[0];
    const float b = wrap_degrees(r.bounds[1] - a);
    float c = wrap_degrees(r.bounds[2] - a);
    float d = wrap_degrees(r.bounds[3] - a);
    if (c < b) c = b;
    if (d < c) d = c;
    for (std::size_t i = 0; i < TONE_TABLE_SIZE; ++i) {
      const float theta = static_cast<float>(i) / 4095.0f * 360.0f;
      const float p = wrap_degrees(theta - a);
      float w = 0.0f;
      if (p <= b) {
        w = b == 0.0f ? 1.0f : p / b;
      } else if (p <= c) {
        w = 1.0f;
      } else if (p <= d) {
        w = (d - p) / (d - c);
      }
      t.hue[i] += w * r.hue;
      t.saturation[i] += w * r.saturation / 100.0f;
      t.lightness[i] += w * r.lightness / 100.0f;
    }
  }
  return t;
}

std::array<float, 3> hue_rgb(float h, float m1, float m2) {
  return {hue_level(h + 1.0f / 3.0f, m1, m2), hue_level(h, m1, m2),
          hue_level(h - 1.0f / 3.0f, m1, m2)};
}

float hdr_saturation_factor(float s) {
  if (s <= 0.0f) return 1.0f - std::floor(-256.0f * s + 0.0001f) / 256.0f;
  // s is at most 1 here (a NaN counts as 0 steps).
  const int e = marblewick_base::saturating_cast<int>(std::floor(254.0f * s + 0.0001f));
  const int divisor = 255 - e > 1 ? 255 - e : 1;
  const int f = 65280 / divisor;
  return static_cast<float>(f < 32767 ? f : 32767) / 256.0f;
}

std::array<float, 3> hue_saturation_in(const std::array<float, 3>& rgb, bool colorize_flag,
                                       Depth depth, float x, float sat, float light) {
  if (colorize_flag) return colorize(rgb, x, sat, light);
  Rgb c = rgb;
  for (float& v : c) v = light <= 0.0f ? v * (light + 1.0f) : v + (1.0f - v) * light;
  const float mx = max3(c);
  const float mn = min3(c);
  const float m = (mx + mn) / 2.0f;
  const float d = mx - mn;
  float h = 0.0f;
  float s = 0.0f;
  if (!(std::fabs(d) < 1e-7f)) {
    h = hue_sixths(c, mx, d) / 6.0f;
    s = m > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
  }
  float t = x / 360.0f + h;
  t = t - std::trunc(t);
  if (t < 0.0f) t += 1.0f;

  if (depth == marblewick_color::SampleType::F32) {
    const float f = hdr_saturation_factor(detail::clamp_to(sat, -1.0f, 1.0f));
    return hue_rgb(t, m - d * f / 2.0f, m + d * f / 2.0f);
  }
  s = sat > 0.0f ? s / detail::at_least(1.0f - sat, 1.0f / 512.0f) : s * (sat + 1.0f);
  s = detail::clamp01(s);
  if (s <= 0.0f) return {m, m, m};
  const float m2 = m < 0.5f ? m * (s + 1.0f) : m + s - s * m;
  return hue_rgb(t, 2.0f * m - m2, m2);
}

HueSaturationOp::HueSaturationOp(const HueSaturation& adj, Depth depth)
    : hue_(adj.hue),
      saturation_(adj.saturation),
      lightness_(adj.lightness),
      colorize_(adj.colorize),
      depth_(depth) {
  if (colorize_) return;
  for (const HueRange& r : adj.ranges) has_ranges_ = has_ranges_ || hue_range_active(r);
  if (has_ranges_) ranges_ = hue_range_tables(adj.ranges);
}

std::array<float, 3> HueSaturationOp::operator()(const std::array<float, 3>& rgb) const {
  float rh = 0.0f;
  float rs = 0.0f;
  float rl = 0.0f;
  if (has_ranges_) {
    const float mx = max3(rgb);
    const float d = mx - min3(rgb);
    const float h = std::fabs(d) < 1e-7f ? 0.0f : detail::clamp01(hue_sixths(rgb, mx, d) / 6.0f);
    rh = lookup(ranges_.hue, h);
    rs = lookup(ranges_.saturation, h);
    rl = lookup(ranges_.lightness, h);
  }
  float sat = detail::clamp_to(saturation_ / 100.0f + rs, -1.0f, 1.0f);
  if (depth_ == marblewick_color::SampleType::F32 && colorize_) {
    sat *= 1.0f - std::fmin(std::fabs(lightness_) / 100.0f, 1.0f);
  }
  const float light = detail::clamp_to(lightness_ / 100.0f, -1.0f, 1.0f);
  Rgb out = hue_saturation_in(rgb, colorize_, depth_, hue_ + rh, sat, light);

  // A range's lightness pulls the channels towards their largest (positive)
  // or smallest (negative) value.
  const float y = detail::clamp_to(rl, -1.0f, 1.0f);
  const float e = y > 0.0f ? max3(out) : min3(out);
  for (float& v : out) v = v + (e - v) * std::fabs(y);
  return out;
}

}  // namespace marblewick_compose::adjust
