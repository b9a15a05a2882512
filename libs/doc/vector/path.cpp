// The geometric operations of paths: control bounds, affine transform and
// the cubic segments of a subpath.

#include "libs/doc/vector.hpp"

#include <cmath>
#include <cstddef>

namespace marblewick_doc::vector {
namespace {

// Minimum and maximum that keep the other operand when one is NaN, so a NaN
// coordinate drops out of the box while its axis has any number at all.
double min_skipping_nan(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b < a ? b : a;
}

double max_skipping_nan(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b > a ? b : a;
}

void fold_point(ControlBounds& box, const Point& p) {
  box[0] = min_skipping_nan(box[0], p.x);
  box[1] = min_skipping_nan(box[1], p.y);
  box[2] = max_skipping_nan(box[2], p.x);
  box[3] = max_skipping_nan(box[3], p.y);
}

void fold_knot(ControlBounds& box, const Knot& knot) {
  fold_point(box, knot.anchor);
  fold_point(box, knot.in_ctrl);
  fold_point(box, knot.out_ctrl);
}

}  // namespace

std::optional<ControlBounds> Path::control_bounds() const {
  std::optional<ControlBounds> box;
  for (const Subpath& subpath : subpaths) {
    for (const Knot& knot : subpath.knots) {
      if (!box) {
        // The first knot seeds the box from its own anchor; folding its
        // handles in then gives the smaller and larger of its three values.
        box = ControlBounds{knot.anchor.x, knot.anchor.y, knot.anchor.x, knot.anchor.y};
      }
      fold_knot(*box, knot);
    }
  }
  return box;
}

Path Path::transform(const Affine& affine) const {
  Path out = *this;
  for (Subpath& subpath : out.subpaths) {
    for (Knot& knot : subpath.knots) {
      knot.anchor = affine.apply(knot.anchor);
      knot.in_ctrl = affine.apply(knot.in_ctrl);
      knot.out_ctrl = affine.apply(knot.out_ctrl);
    }
  }
  return out;
}

std::vector<Segment> Subpath::segments() const {
  const std::size_t n = knots.size();
  if (n < 2) return {};
  const std::size_t count = closed ? n : n - 1;
  std::vector<Segment> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Knot& from = knots[i];
    const Knot& to = knots[i + 1 == n ? 0 : i + 1];
    out.push_back({from.anchor, from.out_ctrl, to.in_ctrl, to.anchor});
  }
  return out;
}

}  // namespace marblewick_doc::vector
