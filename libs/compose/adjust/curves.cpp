// Curve tables: smooth curves (natural cubic splines), freehand curves
// (straight lines between points) and contours with corner points.

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <vector>

#include "libs/compose/adjust/numeric.hpp"
#include "libs/compose/adjust/tones.hpp"

namespace marblewick_compose::adjust {

namespace {

// Inputs closer than this to the last point kept are dropped.
constexpr double DUPLICATE_INPUT = 1e-6;

double table_x(std::size_t i) { return static_cast<double>(i) / 4095.0; }

// Keeps the first point of every run of near-equal inputs; `points` sorted.
template <class P, class Input>
void drop_near_duplicates(std::vector<P>& points, Input input) {
  if (points.empty()) return;
  std::size_t kept = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double gap =
        static_cast<double>(input(points[i])) - static_cast<double>(input(points[kept]));
    if (std::fabs(gap) < DUPLICATE_INPUT) continue;
    points[++kept] = points[i];
  }
  points.resize(kept + 1);
}

// The natural cubic spline through sorted, distinct points (at least two),
// sampled at the table's inputs.
ToneTable spline_table(const std::vector<CurvePoint>& points) {
  const std::size_t n = points.size();
  std::vector<double> x(n), y(n), m(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = points[i].input;
    y[i] = points[i].output;
  }
  // Thomas algorithm on the inner second derivatives; the ends stay 0.
  if (n > 2) {
    const std::size_t inner = n - 2;
    std::vector<double> c(inner), d(inner);
    for (std::size_t k = 0; k < inner; ++k) {
      const std::size_t i = k + 1;
      const double h0 = x[i] - x[i - 1];
      const double h1 = x[i + 1] - x[i];
      const double a = h0;
      const double b = 2.0 * (h0 + h1);
      const double r = 6.0 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
      if (k == 0) {
        c[k] = h1 / b;
        d[k] = r / b;
      } else {
        const double den = b - a * c[k - 1];
        c[k] = h1 / den;
        d[k] = (r - a * d[k - 1]) / den;
      }
    }
    m[inner] = d[inner - 1];
    for (std::size_t k = inner - 1; k-- > 0;) m[k + 1] = d[k] - c[k] * m[k + 2];
  }

  ToneTable table(TONE_TABLE_SIZE);
  std::size_t l = 0;
  for (std::size_t i = 0; i < TONE_TABLE_SIZE; ++i) {
    const double t = table_x(i);
    double v;
    if (t <= x.front()) {
      v = y.front();
    } else if (t >= x.back()) {
      v = y.back();
    } else {
      while (l + 2 < n && t > x[l + 1]) ++l;
      const double h = x[l + 1] - x[l];
      const double a = (x[l + 1] - t) / h;
      const double b = (t - x[l]) / h;
      v = a * y[l] + b * y[l + 1] +
          ((a * a * a - a) * m[l] + (b * b * b - b) * m[l + 1]) * (h * h) / 6.0;
    }
    table[i] = detail::clamp01(static_cast<float>(v));
  }
  return table;
}

float point_input(const CurvePoint& p) { return p.input; }

bool is_finite(const CurvePoint& p) { return std::isfinite(p.input) && std::isfinite(p.output); }

}  // namespace

ToneTable curve_lut(std::span<const CurvePoint> points) {
  // Non-finite points (which documents never hold) are dropped: a NaN input
  // has no place in the ordering.
  std::vector<CurvePoint> sorted;
  sorted.reserve(points.size());
  for (const CurvePoint& p : points) {
    if (is_finite(p)) sorted.push_back(p);
  }
  if (sorted.empty()) return identity_table();
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CurvePoint& a, const CurvePoint& b) { return a.input < b.input; });
  drop_near_duplicates(sorted, point_input);
  if (sorted.size() < 2) return identity_table();
  return spline_table(sorted);
}

ToneTable curve_map_lut(std::span<const CurvePoint> points) {
  std::vector<CurvePoint> kept;
  kept.reserve(points.size());
  for (const CurvePoint& p : points) {
    if (is_finite(p)) kept.push_back(p);
  }
  if (kept.empty()) return identity_table();
  // The IEEE total order puts -0 before +0.
  std::stable_sort(kept.begin(), kept.end(), [](const CurvePoint& a, const CurvePoint& b) {
    return std::strong_order(a.input, b.input) < 0;
  });
  drop_near_duplicates(kept, point_input);

  ToneTable table(TONE_TABLE_SIZE);
  std::size_t next = 0;  // the first point whose input is not below x
  for (std::size_t i = 0; i < TONE_TABLE_SIZE; ++i) {
    const double t = table_x(i);
    double v;
    if (t <= kept.front().input) {
      v = kept.front().output;
    } else if (t >= kept.back().input) {
      v = kept.back().output;
    } else {
      while (kept[next].input < t) ++next;
      const CurvePoint& lo = kept[next - 1];
      const CurvePoint& hi = kept[next];
      const double f = (t - lo.input) / (static_cast<double>(hi.input) - lo.input);
      v = lo.output + (static_cast<double>(hi.output) - lo.output) * f;
    }
    table[i] = detail::clamp01(static_cast<float>(v));
  }
  return table;
}

ToneTable contour_curve_lut(std::span<const CurvePoint> points, const std::vector<bool>& corners) {
  struct Marked {
    CurvePoint point;
    bool corner;
  };
  std::vector<Marked> marked;
  marked.reserve(points.size());
  bool any_corner = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const bool corner = i < corners.size() && corners[i];
    any_corner = any_corner || corner;
    if (is_finite(points[i])) marked.push_back({points[i], corner});
  }
  if (!any_corner) return curve_lut(points);

  std::stable_sort(marked.begin(), marked.end(),
                   [](const Marked& a, const Marked& b) { return a.point.input < b.point.input; });
  drop_near_duplicates(marked, [](const Marked& m) { return m.point.input; });
  if (marked.size() < 2) return curve_lut(points);

  // Segments run corner to corner; each includes both of its end points, and
  // each later one overwrites the table from its first input on.
  ToneTable table;
  std::size_t start = 0;
  while (start + 1 < marked.size()) {
    std::size_t end = start + 1;
    while (end + 1 < marked.size() && !marked[end].corner) ++end;
    std::vector<CurvePoint> segment;
    for (std::size_t i = start; i <= end; ++i) segment.push_back(marked[i].point);
    ToneTable part = curve_lut(segment);
    if (table.empty()) {
      table = std::move(part);
    } else {
      const double from = marked[start].point.input;
      for (std::size_t i = 0; i < TONE_TABLE_SIZE; ++i) {
        if (table_x(i) >= from) table[i] = part[i];
      }
    }
    start = end;
  }
  return table;
}

}  // namespace marblewick_compose::adjust
