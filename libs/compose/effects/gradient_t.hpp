#pragma once
// Where a pixel lies along a gradient laid over a frame: the one geometry of
// gradient fills and the gradient paints of layer effects, so both put every
// gradient edge on the same pixels.

#include "libs/doc/effects/gradient.hpp"
#include "libs/geom/rect.hpp"

#include <cstdint>

namespace marblewick_compose::effects {

// The gradient coordinate t in 0..1 of the point (px, py) (document pixels;
// pass a pixel centre, x + 0.5) for a gradient of `style` over `frame`
// turned by `angle` degrees (counter-clockwise, y down), stretched by
// `scale` (1 is 100 %, at least 0.001) and moved by (ox, oy) fractions of
// the frame's size. An empty frame side counts as 1 pixel. Linear-like
// styles reach 0 and 1 at the frame's chord ends, radial ones 1 at half the
// frame's extent along the angle; past the ends t stays at 0 or 1. `reverse`
// gives 1 − t. All in 32-bit floats; a non-finite result gives 0.
float gradient_t(const marblewick_doc::effects::GradientStyle& style, bool reverse,
                 const marblewick_geom::Rect& frame, float angle, float scale, float ox, float oy,
                 float px, float py);

// gradient_t with everything that does not depend on the point computed
// once, for pixel loops: at(px, py) equals gradient_t(..., px, py) bit for
// bit.
class GradientGeometry {
 public:
  GradientGeometry(const marblewick_doc::effects::GradientStyle& style, bool reverse,
                   const marblewick_geom::Rect& frame, float angle, float scale, float ox,
                   float oy);

  float at(float px, float py) const;

 private:
  enum class Shape : std::uint8_t { Linear, Reflected, Radial, Angle, Diamond, Elliptical, Spiral };

  Shape shape_;
  bool reverse_;
  float theta_, cos_, sin_;
  float cx_, cy_;
  float half_len_, chord_, corner_;
  float aspect_, turns_;  // Elliptical, Spiral
};

}  // namespace marblewick_compose::effects
