#include "libs/compose/adjust/lut3d.hpp"

#include <cmath>
#include <cstddef>

#include "libs/base/num_cast.hpp"

namespace marblewick_compose::adjust {

namespace {

using Rgb = std::array<float, 3>;

struct Axis {
  std::size_t i;  // cell origin, at most N - 2
  float f;        // fraction within the cell, 0..1
};

Axis axis(float c, std::uint32_t n) {
  const float v = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;  // NaN as 0
  const float x = v * static_cast<float>(n - 1);
  std::size_t i = static_cast<std::size_t>(std::floor(x));
  if (i > n - 2) i = n - 2;
  return {i, x - static_cast<float>(i)};
}

// The corner fetch: the three floats of node (i0 + dr, j0 + dg, k0 + db).
class Cell {
 public:
  Cell(std::span<const float> table, std::size_t n, std::size_t i, std::size_t j, std::size_t k)
      : table_(table), n_(n), i_(i), j_(j), k_(k) {}

  Rgb node(std::size_t dr, std::size_t dg, std::size_t db) const {
    const std::size_t at = (((k_ + db) * n_ + (j_ + dg)) * n_ + (i_ + dr)) * 3;
    return {table_[at], table_[at + 1], table_[at + 2]};
  }

 private:
  std::span<const float> table_;
  std::size_t n_, i_, j_, k_;
};

Rgb lerp(const Rgb& a, const Rgb& b, float f) {
  return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
}

Rgb trilinear(const Cell& c, float fr, float fg, float fb) {
  const Rgb x00 = lerp(c.node(0, 0, 0), c.node(1, 0, 0), fr);
  const Rgb x10 = lerp(c.node(0, 1, 0), c.node(1, 1, 0), fr);
  const Rgb x01 = lerp(c.node(0, 0, 1), c.node(1, 0, 1), fr);
  const Rgb x11 = lerp(c.node(0, 1, 1), c.node(1, 1, 1), fr);
  return lerp(lerp(x00, x10, fg), lerp(x01, x11, fg), fb);
}

// ((w0 c000 + w1 A) + w2 B) + w3 c111, in that order.
Rgb weighted(const std::array<float, 4>& w, const Rgb& c000, const Rgb& a, const Rgb& b,
             const Rgb& c111) {
  Rgb out;
  for (std::size_t ch = 0; ch < 3; ++ch) {
    out[ch] = ((w[0] * c000[ch] + w[1] * a[ch]) + w[2] * b[ch]) + w[3] * c111[ch];
  }
  return out;
}

// Six tetrahedra chosen by the order of the fractions; strict comparisons,
// so ties fall to the later cases.
Rgb tetrahedral(const Cell& c, float fr, float fg, float fb) {
  const Rgb c000 = c.node(0, 0, 0);
  const Rgb c111 = c.node(1, 1, 1);
  if (fr > fg) {
    if (fg > fb)
      return weighted({1.0f - fr, fr - fg, fg - fb, fb}, c000, c.node(1, 0, 0), c.node(1, 1, 0),
                      c111);
    if (fr > fb)
      return weighted({1.0f - fr, fr - fb, fb - fg, fg}, c000, c.node(1, 0, 0), c.node(1, 0, 1),
                      c111);
    return weighted({1.0f - fb, fb - fr, fr - fg, fg}, c000, c.node(0, 0, 1), c.node(1, 0, 1),
                    c111);
  }
  if (fb > fg)
    return weighted({1.0f - fb, fb - fg, fg - fr, fr}, c000, c.node(0, 0, 1), c.node(0, 1, 1),
                    c111);
  if (fb > fr)
    return weighted({1.0f - fg, fg - fb, fb - fr, fr}, c000, c.node(0, 1, 0), c.node(0, 1, 1),
                    c111);
  return weighted({1.0f - fg, fg - fr, fr - fb, fb}, c000, c.node(0, 1, 0), c.node(1, 1, 0), c111);
}

}  // namespace

bool lut3d_usable(std::span<const float> table, std::uint32_t size) {
  if (size < 2) return false;
  const auto n = static_cast<std::uint64_t>(size);
  const auto sq = marblewick_base::checked_mul(n, n);
  const auto cube = sq ? marblewick_base::checked_mul(*sq, n) : std::nullopt;
  const auto floats = cube ? marblewick_base::checked_mul(*cube, std::uint64_t{3}) : std::nullopt;
  return floats && table.size() >= *floats;
}

std::array<float, 3> lut3d_sample(std::span<const float> table, std::uint32_t size,
                                  const std::array<float, 3>& rgb, bool tetra) {
  if (!lut3d_usable(table, size)) return rgb;
  const Axis r = axis(rgb[0], size);
  const Axis g = axis(rgb[1], size);
  const Axis b = axis(rgb[2], size);
  const Cell cell(table, size, r.i, g.i, b.i);
  return tetra ? tetrahedral(cell, r.f, g.f, b.f) : trilinear(cell, r.f, g.f, b.f);
}

}  // namespace marblewick_compose::adjust
