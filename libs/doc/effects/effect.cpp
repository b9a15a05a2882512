#include "libs/doc/effects/effect.hpp"

#include "libs/base/json/define.hpp"
#include "libs/doc/effects/color_in_mode.hpp"

#include <type_traits>
#include <variant>
#include <vector>

namespace marblewick_doc::effects {

namespace {

void recolor(Color& color, ColorMode mode) { color = color_in_mode(color, mode); }

void recolor(Gradient& gradient, ColorMode mode) {
  for (auto& stop : gradient.stops) recolor(stop.second, mode);
}

void recolor(FxPaint& paint, ColorMode mode) {
  if (auto* color = std::get_if<ColorPaint>(&paint)) recolor(color->value, mode);
  if (auto* gradient = std::get_if<GradientPaint>(&paint)) recolor(gradient->value, mode);
  // A pattern paint holds no colour.
}

}  // namespace

bool enabled(const Effect& effect) {
  return std::visit(
      [](const auto& kind) {
        using K = std::remove_cvref_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, BevelEmbossEffect>) {
          return kind.value.enabled;
        } else if constexpr (requires { kind.common; }) {
          return kind.common.enabled;
        } else {
          return kind.value.common.enabled;
        }
      },
      effect);
}

Effect in_mode(const Effect& effect, ColorMode mode) {
  Effect out = effect;
  std::visit(
      [mode](auto& kind) {
        using K = std::remove_cvref_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, DropShadowEffect> || std::is_same_v<K, InnerShadowEffect> ||
                      std::is_same_v<K, SatinEffect>) {
          recolor(kind.value.color, mode);
        } else if constexpr (std::is_same_v<K, OuterGlowEffect> ||
                             std::is_same_v<K, InnerGlowEffect> ||
                             std::is_same_v<K, StrokeEffect>) {
          recolor(kind.value.paint, mode);
        } else if constexpr (std::is_same_v<K, ColorOverlayEffect>) {
          recolor(kind.color, mode);
        } else if constexpr (std::is_same_v<K, GradientOverlayEffect>) {
          recolor(kind.gradient, mode);
        } else if constexpr (std::is_same_v<K, PatternOverlayEffect>) {
          // Holds no colour.
        } else {
          static_assert(std::is_same_v<K, BevelEmbossEffect>, "every kind is handled above");
          recolor(kind.value.highlight_color, mode);
          recolor(kind.value.shadow_color, mode);
        }
      },
      out);
  return out;
}

}  // namespace marblewick_doc::effects

MW_JSON_ENTRY_POINTS(marblewick_doc::effects::Effect);
MW_JSON_ENTRY_POINTS(std::vector<marblewick_doc::effects::Effect>);
