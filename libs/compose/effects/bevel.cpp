#include "libs/compose/effects/bevel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "libs/compose/adjust/tones.hpp"
#include "libs/compose/effects/bevel_dists.hpp"
#include "libs/compose/effects/blur.hpp"
#include "libs/compose/effects/contour.hpp"
#include "libs/compose/effects/par_units.hpp"
#include "libs/compose/pattern.hpp"

namespace marblewick_compose::effects {

namespace fx = marblewick_doc::effects;

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
// Coverage below this counts as not fully covered (1 − 1/510).
constexpr float BELOW_FULL = 0.99803919f;
// Heights above this count as part of the bevel.
constexpr float MIN_HEIGHT = 0.00001f;

// max then min, so a NaN value gives `lo`.
float clamp_mm(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

bool is_chisel(const fx::Bevel& bevel) { return bevel.technique != fx::BevelTechnique::Smooth; }

// The profile radius: half the size (rounded up) for the emboss styles.
float profile_radius(BevelMode mode, float s) {
  return mode == BevelMode::Both ? std::ceil(s / 2.0f) : s;
}

// The signed gradient scale of the relief.
float relief_of(const fx::Bevel& bevel, BevelMode mode, float s) {
  const float g = (is_chisel(bevel) ? s / 2.0f : profile_radius(mode, s)) * bevel.depth;
  return bevel.up ? g : -g;
}

// The chisel height of one pixel from its inside and outside distances.
float chisel_height(float din, float dout, float s, BevelMode mode, bool soft) {
  const float ramp = s + 1.0f;
  const float top = (s + 2.0f) / ramp;  // the outer plateau, slightly above 1
  switch (mode) {
    case BevelMode::Outside:
      if (!(dout > 0.0f)) return top;
      return soft ? 1.0f - clamp_mm((dout + 0.5f) / ramp, 0.0f, 1.0f)
                  : clamp_mm(((s + 1.5f) - dout) / ramp, 0.0f, top);
    case BevelMode::Both: {
      const float half = s * 0.5f + 0.5f;
      if (din > 0.0f) return clamp_mm(din / half, 0.0f, 1.0f) * 0.5f + 0.5f;
      return 0.5f - clamp_mm(dout / half, 0.0f, 1.0f) * 0.5f;
    }
    case BevelMode::Inside:
      break;
  }
  if (!(din > 0.0f)) return 0.0f;
  return soft ? clamp_mm((din + 1.5f) / ramp, 0.0f, top)
              : clamp_mm((din + 0.5f) / ramp, 0.0f, 1.0f);
}

// Adds the texture's luminance, scaled by `depth`, to every height.
void add_texture(Map& height, const pattern::Tile& tile, const pattern::Placement& placement,
                 const marblewick_geom::Rect& frame, bool invert, float depth) {
  const std::size_t w = height.width;
  height.data = par_fill<float>(height.data.size(), w, [&](std::size_t i) {
    // Document positions wrap like the 32-bit sums they are.
    const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame.x0) +
                                             static_cast<std::uint32_t>(i % w));
    const auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame.y0) +
                                             static_cast<std::uint32_t>(i / w));
    const auto [u, v] = placement.map(x, y);
    const std::array<float, 4> c = tile.sample(u, v);
    float t = ((0.299f * c[0] + 0.587f * c[1]) + 0.114f * c[2]) * c[3];
    if (invert) t = 1.0f - t;
    return t * depth + height.data[i];
  });
}

struct Light {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;  // also the shading of a flat face
};

// One shading of the height map: highlight and shadow over the coverage's
// size. `outer` shades only off the fully covered area where the bevel has
// height (`ring`: also beside such heights); otherwise weighted by coverage.
std::pair<Map, Map> shade(const Map& coverage, const Map& height, float relief, const Light& light,
                          bool outer, bool ring, const std::optional<std::vector<float>>& gloss) {
  const std::size_t w = coverage.width;
  const std::size_t h = coverage.height;
  Map highlight = Map::new_(w, h);
  Map shadow = Map::new_(w, h);
  const auto hat = [&](std::int64_t x, std::int64_t y) -> float {
    if (x < 0 || y < 0) return 0.0f;
    const auto ux = static_cast<std::size_t>(x);
    const auto uy = static_cast<std::size_t>(y);
    if (ux >= height.width || uy >= height.height) return 0.0f;
    const std::size_t i = uy * height.width + ux;
    return i < height.data.size() ? height.data[i] : 0.0f;
  };
  const float base = light.z;
  const auto glossed = [&](float v) { return gloss ? contour_lookup(*gloss, v) : v; };
  const float flat = glossed(base);
  par_units(
      Work{w * h}, Units<float>{highlight.data, w}, Units<float>{shadow.data, w}, no_scratch,
      [&](NoScratch&, std::size_t row, std::span<float> hi, std::span<float> sh) {
        const auto y = static_cast<std::int64_t>(row);
        for (std::size_t col = 0; col < hi.size(); ++col) {
          const auto x = static_cast<std::int64_t>(col);
          const float r = ((hat(x + 1, y) - hat(x - 1, y)) * 0.5f) * -relief;
          const float s = ((hat(x, y + 1) - hat(x, y - 1)) * -0.5f) * relief;
          const float v = ((s * light.y + r * light.x) + light.z) / std::sqrt((s * s + r * r) + 1.0f);
          const std::size_t i = row * w + col;
          const float c = i < coverage.data.size() ? coverage.data[i] : 0.0f;
          float m = c;
          if (outer) {
            m = 0.0f;
            if (c < BELOW_FULL) {
              bool raised = hat(x, y) > MIN_HEIGHT;
              if (!raised && ring) {
                raised = hat(x + 1, y) > MIN_HEIGHT || hat(x - 1, y) > MIN_HEIGHT ||
                         hat(x, y + 1) > MIN_HEIGHT || hat(x, y - 1) > MIN_HEIGHT;
              }
              m = raised ? 1.0f : 0.0f;
            }
          }
          const float d = glossed(v) - flat;
          if (d > 0.0f) {
            hi[col] = m * std::min(1.0f, d / std::fmax(1.0f - base, 0.001f));
          } else {
            sh[col] = m * std::min(1.0f, std::fmax(0.0f, -d / std::fmax(base, 0.001f)));
          }
        }
      });
  return {std::move(highlight), std::move(shadow)};
}

// The emboss styles: the inner shading where the layer has coverage, the
// outer one weighted by what the layer leaves uncovered.
Map combine(const Map& inner, const Map& outer, const Map& coverage) {
  Map out = Map::new_(inner.width, inner.height);
  out.data = par_fill<float>(inner.data.size(), inner.width, [&](std::size_t i) {
    const float c = i < coverage.data.size() ? coverage.data[i] : 0.0f;
    const float b = i < outer.data.size() ? outer.data[i] : 0.0f;
    const float uncovered = std::isnan(c) ? 0.0f : 1.0f - std::min(c, 1.0f);
    const float a = c > 0.5f / 255.0f ? inner.data[i] : 0.0f;
    return uncovered * b + a;
  });
  return out;
}

}  // namespace

BevelMode bevel_mode(fx::BevelStyle style) {
  switch (style) {
    case fx::BevelStyle::OuterBevel:
      return BevelMode::Outside;
    case fx::BevelStyle::Emboss:
    case fx::BevelStyle::PillowEmboss:
      return BevelMode::Both;
    case fx::BevelStyle::InnerBevel:
    case fx::BevelStyle::StrokeEmboss:
      break;
  }
  return BevelMode::Inside;
}

float bevel_size(const fx::Bevel& bevel) { return std::fmax(bevel.size, 1.0f); }

Map bevel_height(const Map& coverage, const fx::Bevel& bevel, BevelMode mode, float size,
                 const PaintContext& paint, pattern::PreparedPatterns& patterns) {
  const float s = std::fmax(size, 1.0f);
  const float r = profile_radius(mode, s);
  Map height;
  if (!is_chisel(bevel)) {
    height = coverage;
    tent(height, r);
  } else {
    const bool soft = bevel.technique == fx::BevelTechnique::ChiselSoft;
    const auto [din, dout] = bevel_dists(coverage, s);
    height = Map::new_(coverage.width, coverage.height);
    height.data = par_fill<float>(coverage.data.size(), coverage.width, [&](std::size_t i) {
      return chisel_height(din[i], dout[i], s, mode, soft);
    });
    if (soft && mode == BevelMode::Both) tent(height, std::fmax(s / 4.0f, 1.0f));
  }

  if (bevel.contour) {
    // A linear edge contour still clamps the heights to 0..1.
    ContourTable table = contour_table(bevel.contour->contour);
    if (!table) table = adjust::identity_table();
    height = apply_lut(std::move(height), std::move(table));
  }

  if (bevel.texture) {
    const fx::BevelTexture& texture = *bevel.texture;
    if (const auto tile = patterns.get(texture.id, texture.name)) {
      const float relief = relief_of(bevel, mode, s);
      const float b = std::fabs(bevel.depth) > 1e-6f ? std::fmax(std::fabs(relief / bevel.depth), 0.001f)
                                                     : std::fmax(r, 1.0f);
      const float depth = texture.depth / b;
      pattern::Placement placement;
      placement.origin_x = static_cast<double>(texture.phase.first) + (texture.link ? paint.origin_x : 0.0);
      placement.origin_y = static_cast<double>(texture.phase.second) + (texture.link ? paint.origin_y : 0.0);
      placement.inverse_scale = std::isfinite(texture.scale) && texture.scale > 0.001f
                                    ? 1.0 / static_cast<double>(texture.scale)
                                    : 1.0;
      add_texture(height, *tile, placement, paint.frame, texture.invert, depth);
    }
  }

  if (bevel.soften >= 1.0f) tent(height, bevel.soften);
  return height;
}

std::pair<Map, Map> bevel_maps(const Map& coverage, const Map& height, const fx::Bevel& bevel,
                               BevelMode mode, const fx::GlobalLight& light) {
  const float s = bevel_size(bevel);
  const float relief = relief_of(bevel, mode, s);
  const float a = (bevel.use_global_light ? light.angle : bevel.angle) * DEG_TO_RAD;
  const float e = (bevel.use_global_light ? light.altitude : bevel.altitude) * DEG_TO_RAD;
  const Light l{std::cos(a) * std::cos(e), -std::sin(a) * std::cos(e), std::sin(e)};
  const ContourTable gloss = contour_table(bevel.gloss_contour);
  const bool ring = mode == BevelMode::Both || (mode == BevelMode::Outside && is_chisel(bevel));
  if (mode != BevelMode::Both) {
    return shade(coverage, height, relief, l, mode == BevelMode::Outside, ring, gloss);
  }
  // The outside half of a pillow emboss is lit the other way.
  const float outer_relief = bevel.style == fx::BevelStyle::PillowEmboss ? -relief : relief;
  const auto [inner_hi, inner_sh] = shade(coverage, height, relief, l, false, ring, gloss);
  const auto [outer_hi, outer_sh] = shade(coverage, height, outer_relief, l, true, ring, gloss);
  return {combine(inner_hi, outer_hi, coverage), combine(inner_sh, outer_sh, coverage)};
}

}  // namespace marblewick_compose::effects
