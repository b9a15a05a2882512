// The uncovered area of a rectangle, cut into rectangles.
//
// The clipped covers' edges split the bounds into a grid. Each row is
// scanned for maximal runs of columns that no cover spanning the whole row
// touches; a run whose columns match a rectangle ending on the row's top edge
// extends that rectangle downwards instead of starting a new one. With k
// covers the grid has at most 2k + 1 rows and columns, so a call costs O(k^3)
// in the worst case; slice counts are small.

#include "libs/doc/slices.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace marblewick_doc::slices {

namespace {

// Where a result rectangle can still grow: its columns and its bottom edge.
struct OpenEdge {
  std::int32_t x0;
  std::int32_t x1;
  std::int32_t y1;
  bool operator==(const OpenEdge&) const = default;
};

struct OpenEdgeHash {
  std::size_t operator()(const OpenEdge& e) const noexcept {
    // Rect's hash mixes all four numbers; the fourth is unused here.
    return std::hash<Rect>{}(Rect{e.x0, e.y1, e.x1, 0});
  }
};

void sort_unique(std::vector<std::int32_t>& edges) {
  std::ranges::sort(edges);
  const auto tail = std::ranges::unique(edges);
  edges.erase(tail.begin(), tail.end());
}

// Index of `edge` in the sorted edge list; the edge is always present.
std::size_t column_of(const std::vector<std::int32_t>& edges, std::int32_t edge) {
  return static_cast<std::size_t>(std::ranges::lower_bound(edges, edge) - edges.begin());
}

}  // namespace

std::vector<Rect> auto_slices(const Rect& bounds, std::span<const Rect> covers) {
  if (bounds.is_empty()) return {};

  std::vector<std::int32_t> xs{bounds.x0, bounds.x1};
  std::vector<std::int32_t> ys{bounds.y0, bounds.y1};
  std::vector<Rect> clipped;
  clipped.reserve(covers.size());
  for (const Rect& r : covers) {
    const Rect c{std::max(r.x0, bounds.x0), std::max(r.y0, bounds.y0), std::min(r.x1, bounds.x1),
                 std::min(r.y1, bounds.y1)};
    if (c.is_empty()) continue;
    xs.push_back(c.x0);
    xs.push_back(c.x1);
    ys.push_back(c.y0);
    ys.push_back(c.y1);
    clipped.push_back(c);
  }
  sort_unique(xs);
  sort_unique(ys);

  const std::size_t columns = xs.size() - 1;
  std::vector<std::uint8_t> covered(columns);
  std::vector<Rect> result;
  std::unordered_map<OpenEdge, std::size_t, OpenEdgeHash> open;

  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    const std::int32_t top = ys[k];
    const std::int32_t bottom = ys[k + 1];
    std::ranges::fill(covered, std::uint8_t{0});
    for (const Rect& c : clipped) {
      if (c.y0 > top || bottom > c.y1) continue;
      const std::size_t last = column_of(xs, c.x1);
      for (std::size_t j = column_of(xs, c.x0); j < last; ++j) covered[j] = 1;
    }
    std::size_t j = 0;
    while (j < columns) {
      if (covered[j]) {
        ++j;
        continue;
      }
      std::size_t m = j;
      while (m < columns && !covered[m]) ++m;
      const Rect run{xs[j], top, xs[m], bottom};
      const auto above = open.find(OpenEdge{run.x0, run.x1, run.y0});
      if (above != open.end()) {
        const std::size_t index = above->second;
        open.erase(above);
        result[index].y1 = run.y1;
        open.emplace(OpenEdge{run.x0, run.x1, run.y1}, index);
      } else {
        open.emplace(OpenEdge{run.x0, run.x1, run.y1}, result.size());
        result.push_back(run);
      }
      j = m;
    }
  }
  return result;
}

}  // namespace marblewick_doc::slices
