#include "libs/compose/effects/fx_maps.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>
#include <variant>

#include "libs/base/num_cast.hpp"
#include "libs/compose/effects/bevel.hpp"
#include "libs/compose/effects/blur.hpp"
#include "libs/compose/effects/contour.hpp"
#include "libs/compose/effects/distance.hpp"
#include "libs/compose/effects/strength_map.hpp"
#include "libs/compose/layer_bounds.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/doc/layer.hpp"

namespace marblewick_compose::effects {

namespace fx = marblewick_doc::effects;
using marblewick_geom::Rect;

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;

// The satin's map: two copies of the shape shifted apart along its angle,
// blurred, and strongest where they disagree.
Map satin_map(const Map& shape, const fx::Satin& satin) {
  const float d = std::fmax(satin.distance, 1.0f);  // distance 0 still shifts by one pixel
  const float angle = satin.angle * DEG_TO_RAD;
  const float dx = std::round(-std::cos(angle) * d);
  const float dy = std::round(std::sin(angle) * d);
  Map a = shape.shifted(dx, dy, 0.0f);
  Map b = shape.shifted(-dx, -dy, 0.0f);
  tent(a, satin.size);
  tent(b, satin.size);
  Map v = Map::new_(shape.width, shape.height);
  for (std::size_t i = 0; i < v.data.size() && i < a.data.size() && i < b.data.size(); ++i) {
    const float diff = std::fabs(a.data[i] - b.data[i]);
    v.data[i] = satin.invert ? 1.0f - diff : diff;
  }
  v = apply_lut(std::move(v), satin_lut(satin.contour));
  for (std::size_t i = 0; i < v.data.size() && i < shape.data.size(); ++i) {
    v.data[i] *= shape.data[i];
  }
  return v;
}

// The document rectangle of the shape's non-empty pixels; empty when none.
Rect covered_bounds(const Map& shape, const Rect& frame) {
  std::int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  const std::size_t n = std::min(shape.data.size(), shape.width * shape.height);
  for (std::size_t i = 0; i < n; ++i) {
    if (!(shape.data[i] > EMPTY_COVERAGE)) continue;
    const auto x = static_cast<std::int64_t>(i % shape.width);
    const auto y = static_cast<std::int64_t>(i / shape.width);
    x0 = std::min(x0, x);
    x1 = std::max(x1, x + 1);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y + 1);
  }
  if (x0 > x1) return Rect{};
  const auto at = [](std::int64_t base, std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(base + v, INT32_MIN, INT32_MAX));
  };
  return Rect{at(frame.x0, x0), at(frame.y0, y0), at(frame.x0, x1), at(frame.y0, y1)};
}

// The gradient frame of strokes of outer width `wo`: the covered pixels
// grown by ⌈wo⌉ − 1 (the stroke's outermost full pixel), else the frame.
Rect stroke_frame(const Rect& covered, const Rect& frame, float wo) {
  if (covered.is_empty()) return frame;
  std::int32_t g = 0;
  if (std::isfinite(wo)) {
    g = std::max(static_cast<std::int32_t>(std::ceil(std::min(wo, 512.0f))) - 1, 0);
  }
  return covered.grow(g);
}

// The stroke fields of the enabled strokes: `inside` always, the outside
// fields for the outer width classes present (and on a shape layer that is
// not plainly filled, the same of its local coverage).
void build_stroke_fields(FxMaps& out, const marblewick_doc::Layer& layer,
                         std::span<const fx::StrokeFx* const> strokes) {
  bool narrow = false;  // an outer width above 0 and below 20: the chamfer field
  bool wide = false;    // an outer width of 20 or more: the exact field
  for (const fx::StrokeFx* stroke : strokes) {
    const float wo = stroke_outer_width(*stroke);
    if (wo > 0.0f) (wo < 20.0f ? narrow : wide) = true;
  }
  out.inside = dist_inside_by(out.shape, true);
  if (narrow) out.outside_chamfer = dist_outside_by(out.shape, true);
  if (wide) out.outside = dist_outside_by(out.shape, false);
  const bool shape_layer = std::holds_alternative<marblewick_doc::vector::ShapeLayer>(layer.content);
  if (shape_layer && !out.outline && (narrow || wide)) {
    const Map local = local_coverage(out.shape);
    if (narrow) out.local_outside_chamfer = dist_outside_by(local, true);
    if (wide) out.local_outside = dist_outside_by(local, false);
  }

  const Rect covered = covered_bounds(out.shape, out.frame);
  for (const fx::StrokeFx* stroke : strokes) {
    if (!std::holds_alternative<fx::GradientPaint>(stroke->paint)) continue;
    const float wo = stroke_outer_width(*stroke);
    const bool known = std::ranges::any_of(out.stroke_frames, [wo](const OutlineFrame& f) {
      return std::bit_cast<std::uint32_t>(f.distance) == std::bit_cast<std::uint32_t>(wo);
    });
    if (!known) out.stroke_frames.push_back({wo, stroke_frame(covered, out.frame, wo)});
  }
}

}  // namespace

float stroke_outer_width(const fx::StrokeFx& stroke) {
  switch (stroke.position) {
    case fx::StrokePosition::Outside:
      return stroke.size;
    case fx::StrokePosition::Center:
      return stroke.size / 2.0f;
    case fx::StrokePosition::Inside:
      break;
  }
  return 0.0f;
}

std::vector<float> FxMaps::crop_vec(std::span<const float> source, const Rect& rect,
                                    float outside) const {
  if (rect.is_empty()) return {};
  std::vector<float> out(rect.area(), outside);
  const Rect both = rect.intersect(frame);
  if (both.is_empty()) return out;
  const auto frame_w = static_cast<std::size_t>(frame.width());
  const auto rect_w = static_cast<std::size_t>(rect.width());
  const auto run = static_cast<std::size_t>(both.width());
  for (std::int64_t y = both.y0; y < both.y1; ++y) {
    const std::size_t from = static_cast<std::size_t>(y - frame.y0) * frame_w +
                             static_cast<std::size_t>(both.x0 - frame.x0);
    const std::size_t to = static_cast<std::size_t>(y - rect.y0) * rect_w +
                           static_cast<std::size_t>(both.x0 - rect.x0);
    if (from >= source.size()) break;  // a source shorter than the frame reads `outside`
    const std::size_t len = std::min(run, source.size() - from);
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), len,
                out.begin() + static_cast<std::ptrdiff_t>(to));
  }
  return out;
}

std::uint64_t FxMaps::map_bytes() const {
  std::uint64_t count = 1;
  for (const std::vector<Map>& entry : maps) count = marblewick_base::saturating_add(count, entry.size());
  for (const auto* field : {&inside, &outside_chamfer, &outside, &local_outside_chamfer,
                            &local_outside}) {
    if (field->has_value()) count = marblewick_base::saturating_add(count, 1);
  }
  return marblewick_base::saturating_mul(marblewick_base::saturating_mul(4, shape.data.size()),
                                         count);
}

FxMaps build_maps_prepared(const marblewick_doc::Layer& layer, std::vector<float> coverage,
                           const Rect& frame, const fx::GlobalLight& light,
                           const PaintContext& paint, pattern::PreparedPatterns& patterns) {
  FxMaps out;
  out.frame = frame;
  out.shape.width = frame.is_empty() ? 0 : static_cast<std::size_t>(frame.width());
  out.shape.height = frame.is_empty() ? 0 : static_cast<std::size_t>(frame.height());
  out.shape.data = std::move(coverage);
  out.outline = effect_outline(layer) != nullptr;

  std::vector<const fx::StrokeFx*> strokes;
  for (const fx::Effect& effect : layer.effects.items) {
    if (!fx::enabled(effect)) continue;
    std::vector<Map> entry;
    BevelMode mode = BevelMode::Inside;
    std::visit(
        [&](const auto& kind) {
          using K = std::remove_cvref_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, fx::DropShadowEffect> ||
                        std::is_same_v<K, fx::InnerShadowEffect>) {
            constexpr bool inner = std::is_same_v<K, fx::InnerShadowEffect>;
            entry.push_back(shadow_map(out.shape, kind.value, inner, frame.x0, frame.y0,
                                       light.angle));
          } else if constexpr (std::is_same_v<K, fx::OuterGlowEffect> ||
                               std::is_same_v<K, fx::InnerGlowEffect>) {
            constexpr bool inner = std::is_same_v<K, fx::InnerGlowEffect>;
            entry.push_back(glow_map(out.shape, kind.value, inner, frame.x0, frame.y0));
          } else if constexpr (std::is_same_v<K, fx::SatinEffect>) {
            entry.push_back(satin_map(out.shape, kind.value));
          } else if constexpr (std::is_same_v<K, fx::BevelEmbossEffect>) {
            mode = bevel_mode(kind.value.style);
            const Map height =
                bevel_height(out.shape, kind.value, mode, bevel_size(kind.value), paint, patterns);
            auto [highlight, shadow] = bevel_maps(out.shape, height, kind.value, mode, light);
            entry.push_back(std::move(highlight));
            entry.push_back(std::move(shadow));
          } else if constexpr (std::is_same_v<K, fx::StrokeEffect>) {
            strokes.push_back(&kind.value);
          }
        },
        effect);
    out.maps.push_back(std::move(entry));
    out.bevel_modes.push_back(mode);
  }
  if (!strokes.empty()) build_stroke_fields(out, layer, strokes);
  return out;
}

FxMaps build_maps(const marblewick_doc::Layer& layer, std::vector<float> coverage,
                  const Rect& frame, const fx::GlobalLight& light, const PaintContext& paint) {
  pattern::PreparedPatterns patterns(paint.patterns, paint.mode, pattern::PATTERN_BUDGET);
  return build_maps_prepared(layer, std::move(coverage), frame, light, paint, patterns);
}

}  // namespace marblewick_compose::effects
