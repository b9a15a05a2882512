#include "libs/compose/effects/reach.hpp"

#include "libs/compose/effects/fx_maps.hpp"
#include "libs/compose/layer_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace marblewick_compose::effects {

namespace fx = marblewick_doc::effects;
using marblewick_color::blend::BlendMode;

namespace {

template <class K>
constexpr bool is_shadow = std::is_same_v<K, fx::DropShadowEffect> ||
                           std::is_same_v<K, fx::InnerShadowEffect>;
template <class K>
constexpr bool is_glow = std::is_same_v<K, fx::OuterGlowEffect> ||
                         std::is_same_v<K, fx::InnerGlowEffect>;

// How far one effect reaches beyond the layer, in pixels (may be NaN).
float reach(const Effect& effect) {
  return std::visit(
      [](const auto& kind) -> float {
        using K = std::remove_cvref_t<decltype(kind)>;
        if constexpr (is_shadow<K>) {
          return kind.value.distance + kind.value.size;
        } else if constexpr (is_glow<K> || std::is_same_v<K, fx::StrokeEffect>) {
          return kind.value.size;
        } else if constexpr (std::is_same_v<K, fx::SatinEffect>) {
          // A satin shifts its copies by at least one pixel.
          return std::fmax(kind.value.distance, 1.0f) + kind.value.size;
        } else if constexpr (std::is_same_v<K, fx::BevelEmbossEffect>) {
          return kind.value.size + kind.value.soften;
        } else {
          return 0.0f;
        }
      },
      effect);
}

bool blends_dissolve(const Effect& effect) {
  return std::visit(
      [](const auto& kind) {
        using K = std::remove_cvref_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, fx::BevelEmbossEffect>) {
          // A bevel blends its two tones apart; either one dissolving counts.
          return kind.value.highlight.blend == BlendMode::Dissolve ||
                 kind.value.shadow.blend == BlendMode::Dissolve;
        } else if constexpr (requires { kind.common; }) {
          return kind.common.blend == BlendMode::Dissolve;
        } else {
          return kind.value.common.blend == BlendMode::Dissolve;
        }
      },
      effect);
}

bool is_gradient(const fx::FxPaint& paint) {
  return std::holds_alternative<fx::GradientPaint>(paint);
}
bool is_pattern(const fx::FxPaint& paint) {
  return std::holds_alternative<fx::PatternPaint>(paint);
}

}  // namespace

std::int32_t margin(const Layer& layer) {
  float largest = 0.0f;
  for (const Effect& effect : layer.effects.items) {
    if (!fx::enabled(effect)) continue;
    const float r = reach(effect);
    if (std::isfinite(r)) largest = std::max(largest, r);
  }
  return static_cast<std::int32_t>(std::ceil(std::min(largest, 512.0f))) + MIN_MARGIN;
}

bool has_effects(const Layer& layer) { return layer.effects.draws(); }

std::uint64_t map_count(const Layer& layer) {
  std::uint64_t count = 1;
  bool any_stroke = false;
  bool narrow = false;  // an outer width above 0 and below 20: a chamfer field
  bool wide = false;    // an outer width of 20 or more: an exact field
  for (const Effect& effect : layer.effects.items) {
    if (!fx::enabled(effect)) continue;
    std::visit(
        [&](const auto& kind) {
          using K = std::remove_cvref_t<decltype(kind)>;
          if constexpr (is_shadow<K> || is_glow<K> || std::is_same_v<K, fx::SatinEffect>) {
            count += 1;
          } else if constexpr (std::is_same_v<K, fx::BevelEmbossEffect>) {
            count += 2;  // highlight and shadow
          } else if constexpr (std::is_same_v<K, fx::StrokeEffect>) {
            any_stroke = true;
            const float w = stroke_outer_width(kind.value);
            if (w > 0.0f) (w < 20.0f ? narrow : wide) = true;
          }
        },
        effect);
  }
  if (!any_stroke) return count;
  const std::uint64_t classes = std::uint64_t{narrow} + std::uint64_t{wide};
  count += 1 + classes;  // the inside field and the outside fields
  // A shape not drawn from its outline gets the outside fields of its
  // normalised coverage too.
  if (std::holds_alternative<marblewick_doc::vector::ShapeLayer>(layer.content) &&
      effect_outline(layer) == nullptr) {
    count += classes;
  }
  return count;
}

bool maps_are_local(std::span<const Effect> items) {
  for (const Effect& effect : items) {
    if (!fx::enabled(effect)) continue;
    if (blends_dissolve(effect)) return false;
    const bool local = std::visit(
        [](const auto& kind) {
          using K = std::remove_cvref_t<decltype(kind)>;
          if constexpr (is_shadow<K>) {
            return kind.value.noise <= 0.0f;
          } else if constexpr (is_glow<K>) {
            return kind.value.technique != fx::GlowTechnique::Precise && kind.value.noise <= 0.0f;
          } else if constexpr (std::is_same_v<K, fx::StrokeEffect>) {
            return !is_gradient(kind.value.paint);
          } else if constexpr (std::is_same_v<K, fx::BevelEmbossEffect>) {
            return kind.value.technique == fx::BevelTechnique::Smooth;
          } else {
            return true;
          }
        },
        effect);
    if (!local) return false;
  }
  return true;
}

bool spans_frame(const Effects& effects) {
  if (!effects.draws()) return false;
  const bool anchored = effects.reference.has_value();
  for (const Effect& effect : effects.items) {
    if (!fx::enabled(effect)) continue;
    const bool spans = std::visit(
        [anchored](const auto& kind) {
          using K = std::remove_cvref_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, fx::GradientOverlayEffect>) {
            return true;
          } else if constexpr (std::is_same_v<K, fx::StrokeEffect>) {
            return is_gradient(kind.value.paint) || (!anchored && is_pattern(kind.value.paint));
          } else if constexpr (is_glow<K>) {
            return !anchored && is_pattern(kind.value.paint);
          } else if constexpr (std::is_same_v<K, fx::PatternOverlayEffect>) {
            return !anchored && kind.link;
          } else if constexpr (std::is_same_v<K, fx::BevelEmbossEffect>) {
            return !anchored && kind.value.texture && kind.value.texture->link;
          } else {
            return false;
          }
        },
        effect);
    if (spans) return true;
  }
  return false;
}

}  // namespace marblewick_compose::effects
