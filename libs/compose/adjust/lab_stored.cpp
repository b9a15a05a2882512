#include "libs/compose/adjust/lab_stored.hpp"

#include <cmath>
#include <memory>
#include <variant>

#include "libs/base/num_cast.hpp"
#include "libs/color/color.hpp"
#include "libs/compose/adjust/brightness.hpp"
#include "libs/compose/adjust/modes.hpp"
#include "libs/compose/adjust/numeric.hpp"

namespace marblewick_compose::adjust {

namespace {

namespace doc = marblewick_doc::adjust;

constexpr float NEUTRAL_CHROMA = 128.0f / 255.0f;

LabOp brightness_contrast_op(const doc::BrightnessContrast& bc) {
  if (bc.legacy) {
    const LegacyBrightnessContrast map = LegacyBrightnessContrast::of(bc.brightness, bc.contrast);
    return [map](std::array<float, 3>& v) {
      v[0] = detail::clamp01(map.map(v[0], LEGACY_PIVOT_INTEGER));
    };
  }
  const float brightness = bc.brightness;
  const float k = bc.contrast;
  return [brightness, k](std::array<float, 3>& v) {
    const float l1 = modern_brightness(v[0], brightness);
    if (k == 0.0f) {
      v[0] = detail::clamp01(l1);
      return;
    }
    // The contrast curve through 0, 0.5 and 1 with slope 1 - s at the ends
    // and 1 + s in the middle.
    const float s = k / 128.0f;
    const float m0 = (1.0f - s) / 2.0f;
    const float m1 = (1.0f + s) / 2.0f;
    const float c = detail::clamp01(l1);
    const auto half = [&](float e) {
      const float e2 = e * e;
      const float e3 = e2 * e;
      return (e3 - e2) * m1 + (3.0f * e2 - 2.0f * e3) * 0.5f + (e3 - 2.0f * e2 + e) * m0;
    };
    const float y = c <= 0.5f ? half(2.0f * c) : 1.0f - half(2.0f * (1.0f - c));
    v[0] = detail::clamp01(y);
  };
}

LabOp tables_op(const Adjustment& adjustment, Depth depth) {
  const auto tables = std::make_shared<const ToneTables>(tone_luts_depth(adjustment, depth));
  return [tables](std::array<float, 3>& v) {
    for (std::size_t k = 0; k < 3; ++k) v[k] = lookup((*tables)[k], v[k]);
  };
}

}  // namespace

std::optional<LabOp> lab_stored_op(const Adjustment& adjustment, Depth depth) {
  if (const auto* bc = std::get_if<doc::BrightnessContrast>(&adjustment))
    return brightness_contrast_op(*bc);
  if (const auto* lv = std::get_if<doc::Levels>(&adjustment)) {
    if (lv->space != ToneSpace::Lab) return std::nullopt;
    return tables_op(adjustment, depth);
  }
  if (const auto* cv = std::get_if<doc::Curves>(&adjustment)) {
    if (cv->space != ToneSpace::Lab) return std::nullopt;
    return tables_op(adjustment, depth);
  }
  if (std::holds_alternative<doc::Invert>(adjustment) ||
      std::holds_alternative<doc::Posterize>(adjustment)) {
    const Adjustment kind = adjustment;  // small: no table to share
    return [kind, depth](std::array<float, 3>& v) {
      stored_channels(kind, marblewick_color::ColorMode::Lab, depth, v, 3);
    };
  }
  if (const auto* th = std::get_if<doc::Threshold>(&adjustment)) {
    const std::int64_t t = threshold_t(th->level);
    return [t](std::array<float, 3>& v) {
      v[0] = t <= detail::eight_bit_level(v[0]) ? 1.0f : 0.0f;
      v[1] = NEUTRAL_CHROMA;
      v[2] = NEUTRAL_CHROMA;
    };
  }
  return std::nullopt;
}

}  // namespace marblewick_compose::adjust
