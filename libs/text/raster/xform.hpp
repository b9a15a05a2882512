#pragma once
// The glyph rasteriser's 2-D affine transform: (x, y) maps to
// (a·x + c·y + e, b·x + d·y + f).

namespace marblewick_text::raster {

struct Xform {
  double a = 1.0;
  double b = 0.0;
  double c = 0.0;
  double d = 1.0;
  double e = 0.0;
  double f = 0.0;

  static constexpr Xform identity() { return {}; }
  static constexpr Xform translate(double x, double y) { return {1.0, 0.0, 0.0, 1.0, x, y}; }

  // Applies `other` first, then this.
  constexpr Xform mul(const Xform& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
  }

  constexpr double map_x(double x, double y) const { return a * x + c * y + e; }
  constexpr double map_y(double x, double y) const { return b * x + d * y + f; }

  friend constexpr bool operator==(const Xform&, const Xform&) = default;
};

}  // namespace marblewick_text::raster
