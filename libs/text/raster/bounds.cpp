#include "libs/text/raster/bounds.hpp"

#include <algorithm>
#include <cmath>

namespace marblewick_text::raster {

void grow_box(std::optional<Box>& box, double x, double y) {
  if (!box) {
    box = Box{x, y, x, y};
    return;
  }
  box->min_x = std::min(box->min_x, x);
  box->min_y = std::min(box->min_y, y);
  box->max_x = std::max(box->max_x, x);
  box->max_y = std::max(box->max_y, y);
}

void Bounds::add(double x, double y) {
  if (std::isfinite(x) && std::isfinite(y)) grow_box(box_, x, y);
}

}  // namespace marblewick_text::raster
