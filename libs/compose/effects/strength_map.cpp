#include "libs/compose/effects/strength_map.hpp"

#include <algorithm>
#include <cmath>

#include "libs/compose/effects/blur.hpp"
#include "libs/compose/effects/contour.hpp"
#include "libs/compose/effects/distance.hpp"
#include "libs/compose/span.hpp"

namespace marblewick_compose::effects {

namespace fx = marblewick_doc::effects;

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;

// clamp(v, 0, 1), max then min: NaN settings give 0 rather than NaN strengths.
float clamp01(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }

// The coverage itself, or 1 − coverage for the inner kinds.
Map source_of(const Map& coverage, bool inner) {
  Map source = coverage;
  if (inner) {
    for (float& v : source.data) v = 1.0f - v;
  }
  return source;
}

// Spread (or choke) by spread × size whole pixels, then blur over the rest
// of the size.
Map spread_and_blur(Map map, float size, float spread) {
  map = dilate(map, std::round(size * spread));
  const float blur = size * (1.0f - spread);
  if (std::isfinite(blur)) tent(map, blur);
  return map;
}

// Grain by document position: v > 0 scaled by 1 ± noise, clamped to 0..1.
void add_noise(Map& map, float noise, std::int32_t x0, std::int32_t y0) {
  if (!(noise > 0.0f) || !std::isfinite(noise)) return;
  for (std::size_t row = 0; row < map.height; ++row) {
    const auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y0) +
                                             static_cast<std::uint32_t>(row));
    for (std::size_t col = 0; col < map.width; ++col) {
      float& v = map.data[row * map.width + col];
      if (!(v > 0.0f)) continue;
      const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x0) +
                                               static_cast<std::uint32_t>(col));
      v = clamp01(((dissolve_noise(x, y) - 0.5f) * 2.0f * noise + 1.0f) * v);
    }
  }
}

void clip_to(Map& map, const Map& coverage) {
  for (std::size_t i = 0; i < map.data.size() && i < coverage.data.size(); ++i) {
    map.data[i] *= coverage.data[i];
  }
}

}  // namespace

Map dilate(const Map& map, float amount) {
  if (!(amount > 0.0f)) return map;
  const std::vector<float> d = dist_outside_by(map, true);
  Map out = map;
  for (std::size_t i = 0; i < out.data.size() && i < d.size(); ++i) {
    float& c = out.data[i];
    if (d[i] < 0.0f) {
      c = std::min(c + amount, 1.0f);
    } else {
      const float rim = amount + 0.5f - d[i];
      if (!std::isnan(rim)) c = std::max(c, clamp01(rim));  // a NaN candidate leaves c
    }
  }
  return out;
}

Map shadow_map(const Map& coverage, const fx::Shadow& shadow, bool inner, std::int32_t x0,
               std::int32_t y0, float global_angle) {
  const float angle = (shadow.use_global_light ? global_angle : shadow.angle) * DEG_TO_RAD;
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  const float dx = std::round(-c * shadow.distance);
  const float dy = std::round(s * shadow.distance);
  Map map = source_of(coverage, inner).shifted(dx, dy, inner ? 1.0f : 0.0f);
  map = spread_and_blur(std::move(map), shadow.size, shadow.spread);
  map = apply_lut(std::move(map), contour_table(shadow.contour));
  add_noise(map, shadow.noise, x0, y0);
  if (inner) clip_to(map, coverage);
  return map;
}

Map glow_map(const Map& coverage, const fx::Glow& glow, bool inner, std::int32_t x0,
             std::int32_t y0) {
  Map map;
  if (glow.technique == fx::GlowTechnique::Precise) {
    // The fade follows the exact distance from the edge, centre to centre:
    // 1 within the spread, then from 0.5 at the edge down to 0 at size + 1.
    map = Map::new_(coverage.width, coverage.height);
    const std::vector<float> field =
        inner ? dist_inside_by(coverage, false) : dist_outside_by(coverage, false);
    const float t = glow.spread * glow.size;
    const float g = std::fmax(glow.size + 1.0f - t, 0.001f);
    for (std::size_t i = 0; i < map.data.size() && i < field.size(); ++i) {
      const float d = field[i] + 0.5f;
      map.data[i] = d <= t ? 1.0f : 0.5f * clamp01(1.0f - (d - t) / g);
    }
  } else {
    map = spread_and_blur(source_of(coverage, inner), glow.size, glow.spread);
  }
  map = apply_lut(std::move(map), ranged_lut(glow.contour, glow.range));
  if (inner && glow.source == fx::GlowSource::Center) {
    for (float& v : map.data) v = 1.0f - v;
  }
  add_noise(map, glow.noise, x0, y0);
  if (inner) clip_to(map, coverage);
  return map;
}

}  // namespace marblewick_compose::effects
