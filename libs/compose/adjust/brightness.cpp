#include "libs/compose/adjust/brightness.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "libs/base/num_cast.hpp"
#include "libs/compose/adjust/numeric.hpp"

namespace marblewick_compose::adjust {

namespace {

constexpr float KNEE_VALUE = 126.0f / 255.0f;
constexpr float KNEE_COMPLEMENT = 129.0f / 255.0f;

// The brightness curve for a positive, finite brightness: a straight rise of
// slope 1.375^(b/50) from black to the knee value, then a monotone cubic (or
// a power curve where the cubic could overshoot) to white with slope
// 1/(0.084 b + 1).
class BrightnessCurve {
 public:
  explicit BrightnessCurve(float brightness)
      : g_(std::pow(1.375f, brightness / 50.0f)), s_(1.0f / (0.084f * brightness + 1.0f)) {
    const float k = KNEE_VALUE / g_;
    knee_ = k < 1.0f ? k : 1.0f;
    w_ = detail::at_least(1.0f - knee_, 1e-6f);
    const float delta = KNEE_COMPLEMENT / w_;
    alpha_ = g_ / delta;
    const float kappa = s_ / delta;
    hermite_ = alpha_ * alpha_ + kappa * kappa <= 9.0f;  // Fritsch-Carlson
  }

  float operator()(float x) const {
    if (x <= knee_) {
      const float v = g_ * x;
      return v < KNEE_VALUE ? v : KNEE_VALUE;
    }
    const float u = detail::clamp01((x - knee_) / w_);
    float b;
    if (hermite_) {
      const float u2 = u * u;
      const float u3 = u2 * u;
      b = (2.0f * u3 - 3.0f * u2 + 1.0f) * KNEE_VALUE + (u3 - 2.0f * u2 + u) * w_ * g_ +
          (3.0f * u2 - 2.0f * u3) + (u3 - u2) * w_ * s_;
    } else {
      b = 1.0f - KNEE_COMPLEMENT * std::pow(1.0f - u, alpha_);
    }
    return detail::clamp01(b);
  }

 private:
  float g_;  // slope at black
  float s_;  // slope at white
  float knee_ = 0.0f;
  float w_ = 1.0f;
  float alpha_ = 0.0f;
  bool hermite_ = true;
};

float contrast_curve(float v, float m0, float m1) {
  const auto half = [&](float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (3.0f * t2 - 2.0f * t3) * 0.5f + (t3 - 2.0f * t2 + t) * m0 + (t3 - t2) * m1;
  };
  const float y = v <= 0.5f ? half(2.0f * v) : 1.0f - half(2.0f * (1.0f - v));
  return detail::clamp01(y);
}

// The inverse of the positive curve, from 16384 samples, onto the table's
// 4096 inputs; the search index only moves forward.
ToneTable inverted_table(const BrightnessCurve& curve) {
  constexpr std::size_t SAMPLES = 16384;
  std::vector<float> p(SAMPLES);
  for (std::size_t j = 0; j < SAMPLES; ++j) p[j] = curve(static_cast<float>(j) / 16383.0f);
  ToneTable table(TONE_TABLE_SIZE);
  std::size_t j = 0;
  for (std::size_t i = 0; i < TONE_TABLE_SIZE; ++i) {
    const float y = static_cast<float>(i) / 4095.0f;
    while (j < SAMPLES - 2 && !(y <= p[j + 1])) ++j;
    const float lo = p[j];
    const float hi = p[j + 1];
    const float frac = hi <= lo ? 0.0f : detail::clamp01((y - lo) / (hi - lo));
    table[i] = detail::clamp01((static_cast<float>(j) + frac) / 16383.0f);
  }
  return table;
}

}  // namespace

LegacyBrightnessContrast LegacyBrightnessContrast::of(float brightness, float contrast) {
  const float s = detail::clamp_to(contrast, -100.0f, 99.0f);
  if (s >= 0.0f) return {brightness / 255.0f, 1.0f / (1.0f - s / 100.0f), 0.0f};
  return {0.0f, 1.0f + s / 100.0f, brightness / 255.0f};
}

float modern_brightness(float x, float brightness) {
  if (brightness == 0.0f || !std::isfinite(brightness)) return x;
  const float v = detail::clamp01(x);
  if (brightness > 0.0f) return BrightnessCurve(brightness)(v);
  if (v == 0.0f || v == 1.0f) return v;
  const BrightnessCurve curve(-brightness);
  float lo = 0.0f;
  float hi = 1.0f;
  for (int step = 0; step < 32; ++step) {
    const float mid = (lo + hi) / 2.0f;
    if (v > curve(mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2.0f;
}

ToneTable modern_lut(float brightness, float contrast) {
  ToneTable table;
  if (brightness > 0.0f && std::isfinite(brightness)) {
    const BrightnessCurve curve(brightness);
    table.resize(TONE_TABLE_SIZE);
    for (std::size_t i = 0; i < TONE_TABLE_SIZE; ++i)
      table[i] = curve(static_cast<float>(i) / 4095.0f);
  } else if (brightness < 0.0f && std::isfinite(brightness)) {
    table = inverted_table(BrightnessCurve(-brightness));
  } else {
    table = identity_table();
  }
  if (contrast != 0.0f) {  // a NaN contrast counts as non-zero
    const float m1 = (1.0f + contrast / 128.0f) / 2.0f;
    const float m0 = (1.0f - contrast / 128.0f) / 2.0f;
    for (float& v : table) v = contrast_curve(detail::clamp01(v), m0, m1);
  } else {
    for (float& v : table) v = detail::clamp01(v);
  }
  return table;
}

ToneTable ink_brightness_contrast_lut(bool legacy, float brightness, float contrast) {
  if (!legacy) return modern_lut(brightness, contrast);
  const LegacyBrightnessContrast bc = LegacyBrightnessContrast::of(brightness, contrast);
  ToneTable table(TONE_TABLE_SIZE);
  for (std::size_t i = 0; i < TONE_TABLE_SIZE; ++i) {
    table[i] = detail::clamp01(bc.map(static_cast<float>(i) / 4095.0f, LEGACY_PIVOT_FLOAT));
  }
  return table;
}

std::int64_t threshold_t(float level) {
  return marblewick_base::saturating_round<std::int64_t>(level * 255.0f);
}

bool threshold_white(const std::array<float, 3>& rgb, Depth depth, float level) {
  const std::int64_t t = threshold_t(level);
  using marblewick_color::SampleType;
  if (depth == SampleType::F32) {
    return (0.3f * rgb[0] + 0.59f * rgb[1] + 0.11f * rgb[2]) * 255.0f >= static_cast<float>(t);
  }
  const float scale = depth == SampleType::U16 ? 32768.0f : 255.0f;
  std::int64_t q[3];
  for (std::size_t c = 0; c < 3; ++c) {
    q[c] = marblewick_base::saturating_round<std::int64_t>(detail::clamp01(rgb[c]) * scale);
  }
  const std::int64_t sum = 30 * q[0] + 59 * q[1] + 11 * q[2];
  if (depth == SampleType::U16) {
    const std::int64_t t16 =
        marblewick_base::saturating_round<std::int64_t>(static_cast<double>(t) * 32768.0 / 255.0);
    return sum >= 100 * t16;
  }
  return sum > 100 * t - 50;
}

}  // namespace marblewick_compose::adjust
