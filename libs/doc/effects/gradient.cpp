#include "libs/doc/effects/gradient.hpp"

#include "libs/base/json/define.hpp"

namespace marblewick_doc::effects {

Gradient Gradient::default_gradient() {
  const Color black{ColorMode::Rgb, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f};
  const Color white{ColorMode::Rgb, {1.0f, 1.0f, 1.0f, 0.0f}, 1.0f};
  Gradient g;
  g.stops = {{0.0f, black}, {1.0f, white}};
  g.style = LinearStyle{};
  g.angle = 90.0f;
  g.scale = 1.0f;
  g.reverse = false;
  g.align = true;
  g.offset = {0.0f, 0.0f};
  return g;
}

}  // namespace marblewick_doc::effects

MW_JSON_ENTRY_POINTS(marblewick_doc::effects::GradientStyle);
MW_JSON_ENTRY_POINTS(marblewick_doc::effects::Gradient);
