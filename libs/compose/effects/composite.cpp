#include "libs/compose/effects/composite.hpp"

// Steps of composite_with_effects_prepared, in order:
//   set-up          before, exterior, the effect shape, mode, origin, gamma
//   below           drop shadows, outer glows onto the exterior
//   interior        the layer's pixels (premerged onto the exterior when asked)
//   interior fx     overlays, satins, inner glows; fill opacity; inner shadows;
//                   the stroke part; inner stroke bands; inner bevels; clip
//   outside strokes shared in list order onto the exterior
//   outer bevels, merge, embosses, final mix with the layer's opacity

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <variant>

#include "libs/compose/effects/paint.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/psblend.hpp"
#include "libs/compose/span.hpp"
#include "libs/doc/layer.hpp"

namespace marblewick_compose::effects {

namespace fx = marblewick_doc::effects;
using marblewick_color::blend::BlendMode;
using marblewick_geom::Rect;

namespace {

// A shape value above EMPTY_COVERAGE (half an 8-bit step) counts as inside.
constexpr float EPS = EMPTY_COVERAGE;

float clamp01(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }

bool is_interior_blend(BlendMode mode) { return mode != BlendMode::Normal; }

// The part of a stroke lying inside the layer's edge.
float inner_width(const fx::StrokeFx& s) {
  switch (s.position) {
    case fx::StrokePosition::Inside:
      return s.size;
    case fx::StrokePosition::Center:
      return s.size / 2.0f;
    case fx::StrokePosition::Outside:
      break;
  }
  return 0.0f;
}

bool is_inner_bevel(const fx::Bevel& b) {
  return b.style == fx::BevelStyle::InnerBevel || b.style == fx::BevelStyle::StrokeEmboss;
}

// One enabled effect and its position in the maps.
struct Item {
  std::size_t index = 0;
  const fx::Effect* effect = nullptr;
};

// Everything the steps share.
struct Work {
  Work(const marblewick_doc::Layer& l, const FxMaps& m, const Rect& frame,
       const pattern::PreparedPatterns& p)
      : layer(l), maps(m), layer_frame(frame), patterns(p) {}

  const marblewick_doc::Layer& layer;
  const FxMaps& maps;
  const Rect& layer_frame;
  const pattern::PreparedPatterns& patterns;
  Rect r;          // the content rectangle
  std::size_t n = 0;
  std::vector<Item> items;  // the enabled list, in list order
  std::vector<float> shape;
  double ox = 0.0;
  double oy = 0.0;
  float gamma = 1.0f;
  float fill = 1.0f;  // clamped to 0..1
  psblend::Flags flags;

  // The maps of enabled item k; null when the record has none for it.
  const std::vector<Map>* entry(std::size_t k, std::size_t count) const {
    if (k >= maps.maps.size() || maps.maps[k].size() < count) return nullptr;
    return &maps.maps[k];
  }
  std::vector<float> crop(const Map& map) const { return maps.crop_vec(map.data, r, 0.0f); }
  // A map measured against the shape: min(m / shape, 1) inside, 0 elsewhere.
  std::vector<float> relative(const Map& map) const {
    std::vector<float> cov = crop(map);
    for (std::size_t i = 0; i < cov.size(); ++i) {
      cov[i] = i < shape.size() && shape[i] > EPS ? std::min(cov[i] / shape[i], 1.0f) : 0.0f;
    }
    return cov;
  }
  // Items of kind K, last to first.
  template <class K, class F>
  void each_reversed(F f) const {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (const auto* kind = std::get_if<K>(it->effect)) f(it->index, *kind);
    }
  }
  // The gradient frame of a stroke: the maps' frame for its outer width,
  // else the layer frame.
  const Rect& stroke_frame(const fx::StrokeFx& s) const {
    const float wo = stroke_outer_width(s);
    for (const OutlineFrame& f : maps.stroke_frames) {
      if (std::bit_cast<std::uint32_t>(f.distance) == std::bit_cast<std::uint32_t>(wo)) {
        return f.rect;
      }
    }
    return layer_frame;
  }
};

Pixel pixel_or_zero(const std::vector<Pixel>& pixels, std::size_t i) {
  return i < pixels.size() ? pixels[i] : Pixel{0.0f, 0.0f, 0.0f, 0.0f};
}

// The factor of index i from the layer's mask values, 1 without them.
float factor_at(const StrokePart* stroke, std::size_t i) {
  if (stroke == nullptr || stroke->mask == nullptr || i >= stroke->mask->size()) return 1.0f;
  return (*stroke->mask)[i];
}

// The backdrop as seen under the content rectangle.
Buffer exterior_of(const Buffer& dst, const Rect& r) {
  Buffer out = Buffer::transparent(r);
  const Rect both = r.intersect(dst.rect);
  if (both.is_empty() || dst.pixels.size() < dst.rect.area()) return out;
  for (std::int64_t y = both.y0; y < both.y1; ++y) {
    const auto from = static_cast<std::size_t>((y - dst.rect.y0) * dst.rect.width() +
                                               (both.x0 - dst.rect.x0));
    const auto to = static_cast<std::size_t>((y - r.y0) * r.width() + (both.x0 - r.x0));
    std::copy_n(dst.pixels.begin() + static_cast<std::ptrdiff_t>(from), both.width(),
                out.pixels.begin() + static_cast<std::ptrdiff_t>(to));
  }
  return out;
}

// The shape interior coverages are measured against.
std::vector<float> effect_shape(const Work& w, const Buffer& content, const StrokePart* stroke) {
  std::vector<float> map_shape = w.maps.crop_vec(w.maps.shape.data, w.r, 0.0f);
  if (!w.layer.advanced.transparency_shapes) return map_shape;
  std::vector<float> shape(w.n);
  for (std::size_t i = 0; i < w.n; ++i) {
    float a = pixel_or_zero(content.pixels, i)[3];
    if (stroke != nullptr && stroke->stroke != nullptr && i < stroke->stroke->pixels.size()) {
      a = (a + (1.0f - a) * stroke->stroke->pixels[i][3]) * factor_at(stroke, i);
    }
    if (w.maps.outline) {
      const float m = map_shape[i];
      a = std::isnan(a) || m > a ? m : a;
    }
    shape[i] = a;
  }
  return shape;
}

void paint_below(const Work& w, Buffer& exterior) {
  const BlendMode blend = w.layer.blend;
  const bool fill_knocks = blend == BlendMode::PassThrough || blend == BlendMode::Normal ||
                           blend == BlendMode::Dissolve;
  w.each_reversed<fx::DropShadowEffect>([&](std::size_t k, const fx::DropShadowEffect& e) {
    const auto* maps = w.entry(k, 1);
    if (maps == nullptr) return;
    std::vector<float> cov = w.crop((*maps)[0]);
    if (e.value.knocks_out) {
      const float knock = fill_knocks ? 1.0f - w.fill : 1.0f;
      for (std::size_t i = 0; i < cov.size(); ++i) cov[i] *= 1.0f - w.shape[i] * knock;
    }
    paint_color(exterior, cov, e.value.color.to_rgb(), e.value.common.blend,
                e.value.common.opacity);
  });
  w.each_reversed<fx::OuterGlowEffect>([&](std::size_t k, const fx::OuterGlowEffect& e) {
    const auto* maps = w.entry(k, 1);
    if (maps == nullptr) return;
    std::vector<float> cov = w.crop((*maps)[0]);
    for (std::size_t i = 0; i < cov.size(); ++i) cov[i] *= 1.0f - w.shape[i] * (1.0f - w.fill);
    paint_glow(exterior, cov, e.value, w.layer_frame, w.r, w.ox, w.oy, w.patterns);
  });
}

// The layer's pixels with the alpha of plain or relative mode.
Buffer interior_of(const Work& w, const Buffer& content, const StrokePart* stroke, bool plain) {
  const auto& adv = w.layer.advanced;
  const float fill_opacity = w.layer.fill_opacity;
  const float s = adv.blend_interior && fill_opacity < 1.0f ? 1.0f : fill_opacity;
  Buffer interior = Buffer::transparent(w.r);
  for (std::size_t i = 0; i < w.n; ++i) {
    const Pixel c = pixel_or_zero(content.pixels, i);
    const float shape = w.shape[i];
    float alpha = 0.0f;
    if (shape > EPS) {
      if (plain) {
        alpha = s;
      } else {
        const float a = stroke != nullptr ? c[3] * factor_at(stroke, i) : c[3];
        alpha = std::min(a / shape, 1.0f) * s;
      }
    }
    interior.pixels[i] = Pixel{c[0], c[1], c[2], alpha};
  }
  return interior;
}

void paint_interior_effects(const Work& w, Buffer& interior, std::span<const float> inside) {
  w.each_reversed<fx::PatternOverlayEffect>([&](std::size_t, const fx::PatternOverlayEffect& e) {
    pattern::Placement placement;
    placement.origin_x = static_cast<double>(e.phase.first) + (e.link ? w.ox : 0.0);
    placement.origin_y = static_cast<double>(e.phase.second) + (e.link ? w.oy : 0.0);
    const double theta = static_cast<double>(e.angle) * std::numbers::pi / 180.0;
    placement.cos = std::cos(theta);
    placement.sin = std::sin(theta);
    placement.inverse_scale =
        std::isfinite(e.scale) && e.scale > 0.001f ? 1.0 / static_cast<double>(e.scale) : 1.0;
    paint_pattern(interior, inside, w.patterns, e.id, e.name, e.common.opacity, placement, w.r,
                  e.common.blend);
  });
  w.each_reversed<fx::GradientOverlayEffect>([&](std::size_t, const fx::GradientOverlayEffect& e) {
    const fx::FxPaint paint = fx::GradientPaint{e.gradient};
    paint_fx(interior, inside, paint, w.layer_frame, w.r, w.ox, w.oy, e.common.opacity,
             e.common.blend, w.patterns);
  });
  w.each_reversed<fx::ColorOverlayEffect>([&](std::size_t, const fx::ColorOverlayEffect& e) {
    paint_color(interior, inside, e.color.to_rgb(), e.common.blend, e.common.opacity);
  });
  w.each_reversed<fx::SatinEffect>([&](std::size_t k, const fx::SatinEffect& e) {
    const auto* maps = w.entry(k, 1);
    if (maps == nullptr) return;
    paint_color(interior, w.relative((*maps)[0]), e.value.color.to_rgb(), e.value.common.blend,
                e.value.common.opacity);
  });
  w.each_reversed<fx::InnerGlowEffect>([&](std::size_t k, const fx::InnerGlowEffect& e) {
    const auto* maps = w.entry(k, 1);
    if (maps == nullptr) return;
    paint_glow(interior, w.relative((*maps)[0]), e.value, w.layer_frame, w.r, w.ox, w.oy,
               w.patterns);
  });
}

void paint_inner_shadows(const Work& w, Buffer& interior) {
  w.each_reversed<fx::InnerShadowEffect>([&](std::size_t k, const fx::InnerShadowEffect& e) {
    const auto* maps = w.entry(k, 1);
    if (maps == nullptr) return;
    paint_color(interior, w.relative((*maps)[0]), e.value.color.to_rgb(), e.value.common.blend,
                e.value.common.opacity);
  });
}

// A split shape layer's stroke part, relative to the shape, at fill opacity.
void paint_stroke_part(const Work& w, Buffer& interior, const StrokePart& stroke) {
  const std::size_t n = std::min(stroke.stroke->pixels.size(), interior.pixels.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Pixel& part = stroke.stroke->pixels[i];
    const float shape = w.shape[i];
    if (!(part[3] > 0.0f) || !(shape > EPS)) continue;
    const float a = part[3] * factor_at(&stroke, i);
    const Pixel src{part[0], part[1], part[2], std::min(a / shape, 1.0f) * w.layer.fill_opacity};
    interior.pixels[i] =
        psblend::composite(BlendMode::Normal, interior.pixels[i], src, 1.0f, w.flags);
  }
}

void paint_inner_strokes(const Work& w, Buffer& interior) {
  if (!w.maps.inside) return;
  w.each_reversed<fx::StrokeEffect>([&](std::size_t, const fx::StrokeEffect& e) {
    const float wi = inner_width(e.value);
    if (!(wi > 0.0f)) return;
    std::vector<float> cov = w.maps.crop_vec(*w.maps.inside, w.r, 0.0f);
    for (std::size_t i = 0; i < cov.size(); ++i) {
      cov[i] = w.shape[i] > EPS ? clamp01(wi + 0.5f - cov[i]) : 0.0f;
    }
    paint_fx(interior, cov, e.value.paint, w.stroke_frame(e.value), w.r, w.ox, w.oy,
             e.value.common.opacity, e.value.common.blend, w.patterns);
  });
}

// The bevels painting where `where` says, highlight then shadow, through
// their maps relative to the shape or as they are.
void paint_bevels(const Work& w, Buffer& target, BevelMode where, bool relative) {
  w.each_reversed<fx::BevelEmbossEffect>([&](std::size_t k, const fx::BevelEmbossEffect& e) {
    if (k >= w.maps.bevel_modes.size() || w.maps.bevel_modes[k] != where) return;
    const auto* maps = w.entry(k, 2);
    if (maps == nullptr) return;
    const fx::Bevel& b = e.value;
    const auto cov = [&](const Map& m) { return relative ? w.relative(m) : w.crop(m); };
    paint_color(target, cov((*maps)[0]), b.highlight_color.to_rgb(), b.highlight.blend,
                b.highlight.opacity);
    paint_color(target, cov((*maps)[1]), b.shadow_color.to_rgb(), b.shadow.blend,
                b.shadow.opacity);
  });
}

// The distance field an outside stroke of outer width `wo` reads; null
// when the maps lack it.
const std::optional<std::vector<float>>& outside_field(const Work& w, float wo) {
  const bool shape_layer =
      std::holds_alternative<marblewick_doc::vector::ShapeLayer>(w.layer.content);
  if (w.maps.outline || !shape_layer) return wo < 20.0f ? w.maps.outside_chamfer : w.maps.outside;
  return wo < 20.0f ? w.maps.local_outside_chamfer : w.maps.local_outside;
}

// Outside strokes in list order, each covering only what the strokes before
// it left uncovered, laid beneath the layer onto the exterior.
void paint_outside_strokes(const Work& w, Buffer& exterior, const Buffer& interior) {
  const bool any = std::ranges::any_of(w.items, [](const Item& item) {
    const auto* s = std::get_if<fx::StrokeEffect>(item.effect);
    return s != nullptr && stroke_outer_width(s->value) > 0.0f;
  });
  if (!any) return;
  const bool shape_layer =
      std::holds_alternative<marblewick_doc::vector::ShapeLayer>(w.layer.content);
  std::vector<float> cover(w.n, 0.0f);
  std::vector<Pixel> acc(w.n, Pixel{0.0f, 0.0f, 0.0f, 0.0f});
  const Buffer base = exterior;
  for (const Item& item : w.items) {
    const auto* e = std::get_if<fx::StrokeEffect>(item.effect);
    if (e == nullptr) continue;
    const fx::StrokeFx& s = e->value;
    const float wo = stroke_outer_width(s);
    if (!(wo > 0.0f)) continue;
    const auto& field = outside_field(w, wo);
    if (!field) continue;
    const std::vector<float> d = w.maps.crop_vec(*field, w.r, 1e9f);
    std::vector<float> share(w.n, 0.0f);
    std::vector<float> mask(w.n, 0.0f);
    for (std::size_t i = 0; i < w.n; ++i) {
      float k = clamp01(wo + 0.5f - d[i]);
      const float alpha = interior.pixels[i][3];
      const float shape = w.shape[i];
      if (w.maps.outline) {
        // Only the part of the pixel the layer leaves uncovered.
        const float r = 1.0f - clamp01(alpha);
        if (r > 1e-6f) k *= std::min(std::fmax(1.0f - clamp01(shape), 0.0f) / r, 1.0f);
      } else if (shape > EPS) {
        if (shape_layer) {
          k = 0.0f;
        } else {
          const float la = clamp01(alpha);
          const float q = std::fmax((1.0f - std::min(shape, 1.0f)) / (1.0f - la), 0.0f);
          k = la >= 1.0f || q > 1.0f ? 1.0f : q;
        }
      }
      k *= s.common.opacity;
      if (s.common.blend == BlendMode::Dissolve) {
        const auto x = static_cast<std::int32_t>(w.r.x0 + static_cast<std::int64_t>(i) % w.r.width());
        const auto y = static_cast<std::int32_t>(w.r.y0 + static_cast<std::int64_t>(i) / w.r.width());
        k = k > 0.0f && dissolve_noise(x, y) < k ? 1.0f : 0.0f;
      }
      share[i] = k * (1.0f - cover[i]);
      cover[i] += share[i];
      mask[i] = share[i] > 0.0f ? 1.0f : 0.0f;
    }
    Buffer painted = base;
    const BlendMode mode =
        s.common.blend == BlendMode::Dissolve ? BlendMode::Normal : s.common.blend;
    paint_fx(painted, mask, s.paint, w.stroke_frame(s), w.r, w.ox, w.oy, 1.0f, mode, w.patterns);
    for (std::size_t i = 0; i < w.n; ++i) {
      if (!(share[i] > 0.0f)) continue;
      const Pixel& c = painted.pixels[i];
      acc[i][0] += share[i] * (c[0] * c[3]);
      acc[i][1] += share[i] * (c[1] * c[3]);
      acc[i][2] += share[i] * (c[2] * c[3]);
      acc[i][3] += share[i] * c[3];
    }
  }
  for (std::size_t i = 0; i < w.n; ++i) {
    if (!(cover[i] > 0.0f)) continue;
    Pixel& ext = exterior.pixels[i];
    const float kk = 1.0f - std::min(cover[i], 1.0f);
    const float alpha = ext[3] * kk + acc[i][3];
    if (!(alpha > 0.0f)) continue;
    ext = Pixel{(acc[i][0] + ext[0] * ext[3] * kk) / alpha,
                (acc[i][1] + ext[1] * ext[3] * kk) / alpha,
                (acc[i][2] + ext[2] * ext[3] * kk) / alpha, std::min(alpha, 1.0f)};
  }
}

// The stack mixed into the destination with the layer's opacity; positions
// outside the content rectangle keep the backdrop (transparent ones become
// four zeros).
void final_mix(const marblewick_doc::Layer& layer, const Buffer& exterior, Buffer& dst) {
  const Rect& d = dst.rect;
  const Rect& r = exterior.rect;
  const float o = layer.opacity;
  const std::size_t n = std::min<std::size_t>(dst.pixels.size(), d.area());
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t x = d.x0 + static_cast<std::int64_t>(i) % d.width();
    const std::int64_t y = d.y0 + static_cast<std::int64_t>(i) / d.width();
    Pixel& b = dst.pixels[i];
    const bool in_r = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
    if (!in_r) {
      if (!(b[3] > 0.0f)) b = Pixel{0.0f, 0.0f, 0.0f, 0.0f};
      continue;
    }
    const Pixel& v =
        exterior.pixels[static_cast<std::size_t>((y - r.y0) * r.width() + (x - r.x0))];
    if (layer.blend == BlendMode::Dissolve) {
      if (o > dissolve_noise(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) b = v;
      continue;
    }
    const float alpha = b[3] + (v[3] - b[3]) * o;
    if (!(alpha > 0.0f)) {
      b = Pixel{0.0f, 0.0f, 0.0f, 0.0f};
      continue;
    }
    b = Pixel{(b[0] * b[3] + (v[0] * v[3] - b[0] * b[3]) * o) / alpha,
              (b[1] * b[3] + (v[1] * v[3] - b[1] * b[3]) * o) / alpha,
              (b[2] * b[3] + (v[2] * v[3] - b[2] * b[3]) * o) / alpha, alpha};
  }
}

}  // namespace

bool premerges_layer(const marblewick_doc::Layer& layer) {
  if (layer.advanced.blend_interior) return false;
  switch (layer.blend) {
    case BlendMode::PassThrough:
    case BlendMode::Dissolve:
      return false;
    case BlendMode::Normal:
      break;
    default:
      return true;
  }
  for (const fx::Effect& effect : layer.effects.items) {
    if (!fx::enabled(effect)) continue;
    const bool other = std::visit(
        [](const auto& kind) {
          using K = std::remove_cvref_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, fx::InnerShadowEffect> ||
                        std::is_same_v<K, fx::InnerGlowEffect> ||
                        std::is_same_v<K, fx::SatinEffect>) {
            return is_interior_blend(kind.value.common.blend);
          } else if constexpr (std::is_same_v<K, fx::ColorOverlayEffect> ||
                               std::is_same_v<K, fx::GradientOverlayEffect> ||
                               std::is_same_v<K, fx::PatternOverlayEffect>) {
            return is_interior_blend(kind.common.blend);
          } else if constexpr (std::is_same_v<K, fx::StrokeEffect>) {
            return inner_width(kind.value) > 0.0f && is_interior_blend(kind.value.common.blend);
          } else if constexpr (std::is_same_v<K, fx::BevelEmbossEffect>) {
            return is_inner_bevel(kind.value) && (is_interior_blend(kind.value.highlight.blend) ||
                                                  is_interior_blend(kind.value.shadow.blend));
          } else {
            return false;  // drop shadows and outer glows lie below the layer
          }
        },
        effect);
    if (other) return true;
  }
  return false;
}

void composite_with_effects_prepared(const marblewick_doc::Layer& layer, const Buffer& content,
                                     Buffer& dst, const FxMaps& maps, const Rect& layer_bounds,
                                     pattern::PreparedPatterns& patterns,
                                     const StrokePart* stroke) {
  if (stroke != nullptr && stroke->stroke == nullptr) stroke = nullptr;
  Work w(layer, maps, layer_bounds, patterns);
  w.r = content.rect;
  w.n = static_cast<std::size_t>(w.r.area());
  for (std::size_t i = 0; i < layer.effects.items.size(); ++i) {
    const fx::Effect& effect = layer.effects.items[i];
    if (fx::enabled(effect)) w.items.push_back({w.items.size(), &effect});
  }
  if (layer.effects.reference) {
    w.ox = layer.effects.reference->first;
    w.oy = layer.effects.reference->second;
  } else {
    w.ox = layer_bounds.x0;
    w.oy = layer_bounds.y0;
  }
  if (std::holds_alternative<marblewick_doc::TextLayer>(layer.content)) {
    w.gamma = psblend::TEXT_GAMMA_SETTING.load(std::memory_order_relaxed);
  }
  w.fill = clamp01(layer.fill_opacity);  // NaN counts as 0
  w.flags = psblend::current_flags();

  // Set-up.
  Buffer exterior = exterior_of(dst, w.r);
  w.shape = effect_shape(w, content, stroke);
  const bool plain = layer.advanced.transparency_shapes && !maps.outline && stroke == nullptr;
  const bool fx_any = !w.items.empty();

  paint_below(w, exterior);

  // The interior, premerged onto what lies below when asked.
  Buffer interior = interior_of(w, content, stroke, plain);
  const bool premerged = premerges_layer(layer);
  if (premerged) {
    for (std::size_t i = 0; i < w.n; ++i) {
      interior.pixels[i] = psblend::composite_gamma(layer.blend, exterior.pixels[i],
                                                    interior.pixels[i], 1.0f, w.gamma, w.flags);
    }
  }
  std::vector<float> inside(w.n);
  for (std::size_t i = 0; i < w.n; ++i) inside[i] = w.shape[i] > EPS ? 1.0f : 0.0f;

  if (fx_any) paint_interior_effects(w, interior, inside);
  if (layer.advanced.blend_interior && layer.fill_opacity < 1.0f) {
    // Fill opacity now reaches the layer with what was painted so far.
    const float f = std::fmax(layer.fill_opacity, 0.0f);
    for (Pixel& p : interior.pixels) p[3] *= f;
  }
  if (fx_any) paint_inner_shadows(w, interior);
  if (stroke != nullptr) paint_stroke_part(w, interior, *stroke);
  paint_inner_strokes(w, interior);
  if (fx_any) paint_bevels(w, interior, BevelMode::Inside, true);
  for (std::size_t i = 0; i < w.n; ++i) interior.pixels[i][3] *= std::fmin(w.shape[i], 1.0f);

  paint_outside_strokes(w, exterior, interior);
  paint_bevels(w, exterior, BevelMode::Outside, false);

  // Merge.
  const BlendMode merge =
      premerged || layer.blend == BlendMode::PassThrough ? BlendMode::Normal : layer.blend;
  for (std::size_t i = 0; i < w.n; ++i) {
    if (!(interior.pixels[i][3] > 0.0f)) continue;
    exterior.pixels[i] = psblend::composite_gamma(merge, exterior.pixels[i], interior.pixels[i],
                                                  1.0f, w.gamma, w.flags);
  }
  if (fx_any) paint_bevels(w, exterior, BevelMode::Both, false);

  final_mix(layer, exterior, dst);
}

void composite_with_effects(const marblewick_doc::Layer& layer, const Buffer& content,
                            Buffer& dst, const FxMaps& maps, const Rect& layer_bounds,
                            std::span<const marblewick_doc::pattern::Pattern> patterns,
                            marblewick_color::ColorMode mode, const StrokePart* stroke) {
  pattern::PreparedPatterns prepared(patterns, mode, pattern::PATTERN_BUDGET);
  composite_with_effects_prepared(layer, content, dst, maps, layer_bounds, prepared, stroke);
}

}  // namespace marblewick_compose::effects
