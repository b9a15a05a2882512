#include "libs/text/render/sinks.hpp"

#include "libs/base/num_cast.hpp"

#include <algorithm>
#include <cmath>

namespace marblewick_text::render {

double warp_step(const warp::Warp& deformation) {
  const auto* style = deformation.style_warp();
  if (!style) return 2.0;
  // fmin ignores one NaN side.
  const double step = std::fmin(style->size.x, style->size.y) / 32.0;
  return step > 0.5 ? step : 0.5;
}

std::uint32_t warp_pieces(double length, double step) {
  const auto n = marblewick_base::saturating_cast<std::uint32_t>(std::ceil(length / step));
  return std::clamp<std::uint32_t>(n, 1, 256);
}

void ZvTextBounds::line(double x0, double y0, double x1, double y1) {
  if (cancelled_()) return;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
    non_finite_ = true;
    return;
  }
  raster::grow_box(box_, x0, y0);
  raster::grow_box(box_, x1, y1);
}

void ZvTextCoverage::line(double x0, double y0, double x1, double y1) {
  if (stopped_ || width_ == 0 || cells_.empty()) return;
  const auto poll = [this] { return cancelled_(); };
  const marblewick_base::FunctionRef<bool()> cancelled = poll;
  const raster::CellWindow window{cells_, band_start_, width_, height_};
  switch (raster::add_segment_area(window, x0, y0, x1, y1, &cancelled)) {
    case raster::CellWalk::NonFinite:
    case raster::CellWalk::Unwalkable: stopped_ = true; break;
    case raster::CellWalk::Done:
    case raster::CellWalk::Cancelled: break;
  }
}

}  // namespace marblewick_text::render
