// The coverage rasterizer. Each pixel row is cut into sub-bands at the ends
// of the edges inside it, and further at edge crossings, so that within a
// sub-band every edge is a straight piece and their left-to-right order is
// fixed. A sweep across each sub-band finds where the combined shape is
// covered and deposits the exact trapezoid areas of the covered spans'
// boundaries into accumulation cells; a prefix sum over a row's cells then
// gives each pixel's covered area.

#include "libs/vector/raster.hpp"

#include "libs/base/num_cast.hpp"
#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace marblewick_vector::raster {

namespace {

// Splitting at crossings stops beyond these: the remaining crossings of a
// sub-band are accumulated as they are (approximate only there).
constexpr int MAX_SPLIT_DEPTH = 23;
constexpr std::uint64_t MAX_ROW_WORK = 262143;
// A row keeps at most this many sub-band boundaries (thinned above).
constexpr std::size_t MAX_STOPS = 256;
// Rectangles smaller than this render on the calling thread.
constexpr std::int64_t POOL_MIN_ROWS = 33;
constexpr std::uint64_t POOL_MIN_PIXELS = 65537;
constexpr std::int64_t CHUNK_ROWS = 32;

// IEEE total order as an integer key (NaNs sort to the ends), so that sorts
// stay well defined for any values.
std::int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

inline bool total_less(double a, double b) { return total_order_key(a) < total_order_key(b); }

// Stable sort: insertion sort for the short lists of one row (the common
// case, no allocation), the library's merge sort beyond.
template <class T, class Less>
void stable_sort_small(std::vector<T>& v, Less less) {
  if (v.size() > 32) {
    std::stable_sort(v.begin(), v.end(), less);
    return;
  }
  for (std::size_t i = 1; i < v.size(); ++i) {
    T item = v[i];
    std::size_t j = i;
    for (; j > 0 && less(item, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = item;
  }
}

double x_at(const Edge& e, double y) { return e.x_top + (y - e.y_top) * e.dx_dy; }

struct BandEdge {
  double x_at_top = 0.0;
  double x_at_bottom = 0.0;
  double x_mid = 0.0;
  std::uint32_t edge = 0;
};

// The scratch of one render_into call.
struct RowState {
  std::vector<std::uint32_t> active;
  std::vector<std::uint32_t> live;
  std::vector<double> stops;
  std::vector<BandEdge> band_edges;
  std::vector<std::int32_t> windings;
  // Kept all zero between rows: only the touched cells are cleared.
  std::vector<float> cells;
  // The cells written in the current row, once each (marked).
  std::vector<std::uint32_t> touched;
  std::vector<std::uint8_t> marked;
  std::uint64_t work = 0;
};

class Sweep {
 public:
  Sweep(const Rasterizer& r, const Rect& rect, RowState& state)
      : r_(r), edges_(r.edges()), components_(r.components()), x0_(rect.x0),
        width_(rect.width()), s_(state) {}

  // Accumulates the sub-band ya..yb of the current row into the cells.
  void band(double ya, double yb, int depth) {
    for (;;) {
      const double h = yb - ya;
      if (h <= 1e-12) return;
      const double mid = (ya + yb) / 2.0;
      s_.band_edges.clear();
      for (const std::uint32_t i : s_.live) {
        const Edge& e = edges_[i];
        if (e.y_top <= mid && mid <= e.y_bottom) {
          const double top = x_at(e, ya);
          const double bottom = x_at(e, yb);
          s_.band_edges.push_back({top, bottom, (top + bottom) / 2.0, i});
        }
      }
      s_.work = marblewick_base::saturating_add(s_.work, s_.band_edges.size());
      if (s_.band_edges.empty()) {
        if (r_.inverted()) add(0, h);
        return;
      }
      stable_sort_small(s_.band_edges,
                        [](const BandEdge& a, const BandEdge& b) { return total_less(a.x_mid, b.x_mid); });
      if (depth <= MAX_SPLIT_DEPTH && s_.work <= MAX_ROW_WORK && s_.band_edges.size() >= 2) {
        if (const auto ys = crossing(ya, yb, h, mid)) {
          band(ya, *ys, depth + 1);
          ya = *ys;
          ++depth;
          continue;
        }
      }
      accumulate(h);
      return;
    }
  }

 private:
  // Where the first pair of neighbours in x order crosses inside the
  // sub-band, if one does.
  std::optional<double> crossing(double ya, double yb, double h, double mid) const {
    const auto& be = s_.band_edges;
    for (std::size_t i = 0; i + 1 < be.size(); ++i) {
      const double da = be[i].x_at_top - be[i + 1].x_at_top;
      const double db = be[i].x_at_bottom - be[i + 1].x_at_bottom;
      if (!(da > 1e-9 || db > 1e-9)) continue;
      double t = std::fabs(da - db) <= 1e-15 ? 0.5 : da / (da - db);
      t = std::clamp(t, 0.0, 1.0);
      double ys = ya + h * t;
      // Also catches a NaN from edges far outside their own span.
      if (!(ys < yb - 1e-9 && ys > ya + 1e-9)) ys = mid;
      return ys;
    }
    return std::nullopt;
  }

  bool inside(std::uint32_t component) const {
    const std::int32_t w = s_.windings[component];
    return components_[component].fill_rule == FillRule::EvenOdd ? (w & 1) != 0 : w != 0;
  }

  bool fold_components() const {
    bool bits = inside(0);
    for (std::uint32_t c = 1; c < components_.size(); ++c) {
      const bool in = inside(c);
      switch (components_[c].op) {
        case PathOp::Combine:
        case PathOp::Join: bits = bits || in; break;
        case PathOp::Subtract: bits = bits && !in; break;
        case PathOp::Intersect: bits = bits && in; break;
        case PathOp::Exclude: bits = bits != in; break;
      }
    }
    return bits;
  }

  void accumulate(double h) {
    std::fill(s_.windings.begin(), s_.windings.end(), 0);
    const bool inverted = r_.inverted();
    if (inverted) add(0, h);
    bool covered = inverted;
    std::int64_t inside_count = 0;
    for (const BandEdge& be : s_.band_edges) {
      const Edge& e = edges_[be.edge];
      const bool was_inside = inside(e.component);
      s_.windings[e.component] += e.winding;
      bool bits = false;
      if (r_.union_only()) {
        inside_count += static_cast<int>(inside(e.component)) - static_cast<int>(was_inside);
        bits = inside_count > 0;
      } else {
        bits = fold_components();
      }
      const bool now = bits != inverted;
      if (now != covered) {
        deposit(be, now ? 1.0 : -1.0, h);
        covered = now;
      }
    }
  }

  void add(std::int64_t cell, double value) {
    const auto c = static_cast<std::size_t>(cell);
    s_.cells[c] += static_cast<float>(value);
    if (!s_.marked[c]) {
      s_.marked[c] = 1;
      s_.touched.push_back(static_cast<std::uint32_t>(c));
    }
  }

  // Adds the area right of the edge piece, signed, to the cells: each pixel
  // right of the piece gets the full height, the pixels it crosses the
  // trapezoid fraction (split between a cell and the next so the prefix sum
  // comes out exact).
  void deposit(const BandEdge& be, double sign, double h) {
    double lo = std::min(be.x_at_top, be.x_at_bottom) - x0_;
    const double hi = std::max(be.x_at_top, be.x_at_bottom) - x0_;
    const double d = hi - lo;
    const double last = static_cast<double>(width_);
    if (lo < 0.0) {
      if (d <= 1e-12) {
        add(0, sign * h);
        return;
      }
      add(0, sign * h * (std::min(hi, 0.0) - lo) / d);
      if (hi <= 0.0) return;
      lo = 0.0;
    }
    if (!(lo < last)) return;
    const double end = std::min(hi, last);
    if (d <= 1e-12) {
      const double c = std::floor(lo);
      const double f = lo - c;
      const auto cell = static_cast<std::int64_t>(c);
      add(cell, (1.0 - f) * sign * h);
      add(cell + 1, f * sign * h);
      return;
    }
    double x = lo;
    while (x < end) {
      const double c = std::floor(x);
      const double nx = std::min(c + 1.0, end);
      const double share = (nx - x) * h / d * sign;
      const double m = (x + nx) / 2.0 - c;
      const auto cell = static_cast<std::int64_t>(c);
      add(cell, (1.0 - m) * share);
      add(cell + 1, m * share);
      if (!(nx > x)) break;
      x = nx;
    }
  }

 private:
  const Rasterizer& r_;
  const std::vector<Edge>& edges_;
  const std::vector<Component>& components_;
  double x0_;             // the rectangle's left column
  std::int64_t width_;    // its width; the cells hold one more
  RowState& s_;
};

// The sub-band boundaries of row y..y+1: its two ends and every active edge
// end strictly inside, sorted, repeats removed, thinned to at most 257.
void row_stops(const std::vector<Edge>& edges, RowState& s, double y) {
  auto& stops = s.stops;
  stops.clear();
  stops.push_back(y);
  stops.push_back(y + 1.0);
  for (const std::uint32_t i : s.active) {
    const Edge& e = edges[i];
    if (e.y_top > y && e.y_top < y + 1.0) stops.push_back(e.y_top);
    if (e.y_bottom > y && e.y_bottom < y + 1.0) stops.push_back(e.y_bottom);
  }
  stable_sort_small(stops, [](double a, double b) { return total_less(a, b); });
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  const std::size_t n = stops.size();
  if (n <= MAX_STOPS) return;
  const std::size_t step = (n - 1 + 254) / 255;
  const double last = stops.back();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; i += step) stops[kept++] = stops[i];
  stops.resize(kept);
  if (stops.back() != last) stops.push_back(last);
}

// A coverage value as written: below MIN_COVERAGE (or NaN) 0, above 1 1.
float written(float sum) {
  if (!(sum >= MIN_COVERAGE)) return 0.0f;
  return sum > 1.0f ? 1.0f : sum;
}

// The running sum over the row's cells, in cell order. Between touched
// cells the sum does not change, so those runs are filled with one value;
// the touched cells are cleared for the next row.
void write_row(RowState& s, std::span<float> row) {
  std::sort(s.touched.begin(), s.touched.end());
  float sum = 0.0f;
  std::size_t pos = 0;
  for (const std::uint32_t c : s.touched) {
    if (c < row.size()) {
      std::fill(row.begin() + static_cast<std::ptrdiff_t>(pos),
                row.begin() + static_cast<std::ptrdiff_t>(c), written(sum));
      sum += s.cells[c];
      row[c] = written(sum);
      pos = c + 1;
    }
    s.cells[c] = 0.0f;
    s.marked[c] = 0;
  }
  std::fill(row.begin() + static_cast<std::ptrdiff_t>(pos), row.end(), written(sum));
  s.touched.clear();
}

}  // namespace

void Rasterizer::push_component(std::span<const Polygon> polygons, PathOp op, FillRule fill_rule) {
  components_.push_back({fill_rule, op});
  if (components_.size() > 1 && op != PathOp::Combine) union_only_ = false;
  const auto component = static_cast<std::uint32_t>(components_.size() - 1);
  const auto clamp = [](double v) { return std::clamp(v, -COORDINATE_CLAMP, COORDINATE_CLAMP); };
  for (const Polygon& polygon : polygons) {
    const std::size_t n = polygon.size();
    if (n < 2) continue;
    for (std::size_t i = 0; i < n; ++i) {
      const Point& a = polygon[i];
      const Point& b = polygon[i + 1 == n ? 0 : i + 1];
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
        continue;
      }
      const Point p{clamp(a.x), clamp(a.y)};
      const Point q{clamp(b.x), clamp(b.y)};
      if (!bounds_) bounds_ = Bounds{p.x, p.y, p.x, p.y};
      for (const Point& v : {p, q}) {
        bounds_->x0 = std::min(bounds_->x0, v.x);
        bounds_->y0 = std::min(bounds_->y0, v.y);
        bounds_->x1 = std::max(bounds_->x1, v.x);
        bounds_->y1 = std::max(bounds_->y1, v.y);
      }
      if (p.y == q.y) continue;
      const bool down = p.y < q.y;
      const Point& top = down ? p : q;
      const Point& bottom = down ? q : p;
      const double dx_dy = (bottom.x - top.x) / (bottom.y - top.y);
      if (!std::isfinite(dx_dy)) continue;
      edges_.push_back({top.x, top.y, bottom.y, dx_dy, down ? 1 : -1, component});
    }
  }
}

void Rasterizer::sort_edges() {
  std::stable_sort(edges_.begin(), edges_.end(),
                   [](const Edge& a, const Edge& b) { return a.y_top < b.y_top; });
}

void Rasterizer::render_into(const Rect& rect, std::span<float> out) const {
  if (rect.is_empty()) return;
  const std::int64_t width = rect.width();
  const std::uint64_t count = rect.area();
  if (out.size() < count) MW_PANIC("coverage output is shorter than the rectangle it renders");

  RowState s;
  s.windings.assign(std::max<std::size_t>(1, components_.size()), 0);
  s.cells.assign(static_cast<std::size_t>(width) + 1, 0.0f);
  s.marked.assign(static_cast<std::size_t>(width) + 1, 0);
  Sweep sweep(*this, rect, s);

  // Edges that start above the first row and still reach into it.
  const double first_row = rect.y0;
  std::size_t cursor = static_cast<std::size_t>(
      std::partition_point(edges_.begin(), edges_.end(),
                           [&](const Edge& e) { return e.y_top < first_row; }) -
      edges_.begin());
  for (std::size_t i = 0; i < cursor; ++i) {
    if (edges_[i].y_bottom > first_row) s.active.push_back(static_cast<std::uint32_t>(i));
  }

  const auto by_top = [&](std::uint32_t a, std::uint32_t b) {
    return total_less(edges_[a].y_top, edges_[b].y_top);
  };
  float* row_out = out.data();
  for (std::int64_t row = rect.y0; row < rect.y1; ++row, row_out += width) {
    const double y = static_cast<double>(row);
    std::erase_if(s.active, [&](std::uint32_t i) { return !(edges_[i].y_bottom > y); });
    while (cursor < edges_.size() && edges_[cursor].y_top < y + 1.0) {
      if (edges_[cursor].y_bottom > y) s.active.push_back(static_cast<std::uint32_t>(cursor));
      ++cursor;
    }
    if (s.active.empty()) {
      std::fill(row_out, row_out + width, inverted_ ? 1.0f : 0.0f);
      continue;
    }
    row_stops(edges_, s, y);
    if (!std::is_sorted(s.active.begin(), s.active.end(), by_top)) {
      std::sort(s.active.begin(), s.active.end(), by_top);
    }
    s.live.clear();
    s.work = 0;
    std::size_t next = 0;
    for (std::size_t k = 0; k + 1 < s.stops.size(); ++k) {
      const double ya = s.stops[k];
      const double yb = s.stops[k + 1];
      while (next < s.active.size() && edges_[s.active[next]].y_top < yb) {
        if (edges_[s.active[next]].y_bottom > ya) s.live.push_back(s.active[next]);
        ++next;
      }
      std::erase_if(s.live, [&](std::uint32_t i) { return !(edges_[i].y_bottom > ya); });
      sweep.band(ya, yb, 0);
    }
    write_row(s, std::span<float>(row_out, static_cast<std::size_t>(width)));
  }
}

std::vector<float> Rasterizer::render(const Rect& rect) const {
  const std::uint64_t count = rect.area();
  std::vector<float> out(count, 0.0f);
  if (count == 0) return out;
  if (rect.height() < POOL_MIN_ROWS || count < POOL_MIN_PIXELS) {
    render_into(rect, out);
    return out;
  }
  const std::int64_t width = rect.width();
  marblewick_base::parallel_rows(rect.y0, rect.y1, CHUNK_ROWS, [&](std::int64_t lo, std::int64_t hi) {
    const Rect chunk{rect.x0, static_cast<std::int32_t>(lo), rect.x1, static_cast<std::int32_t>(hi)};
    const auto offset = static_cast<std::size_t>((lo - rect.y0) * width);
    render_into(chunk, std::span<float>(out).subspan(offset, chunk.area()));
  });
  return out;
}

}  // namespace marblewick_vector::raster
