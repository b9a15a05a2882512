#pragma once
// The line sinks of the renderers beyond the two accumulators: the warp
// sink, which bends segments through a text deformation before they reach
// another sink, and the tiled renderer's two sinks, which poll the job's
// cancel check and record geometry that cannot be drawn instead of drawing it.

#include "libs/base/function_ref.hpp"
#include "libs/raster/interrupt.hpp"
#include "libs/text/raster/bounds.hpp"
#include "libs/text/raster/coverage.hpp"
#include "libs/text/raster/line_sink.hpp"
#include "libs/text/raster/xform.hpp"
#include "libs/text/warp.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

namespace marblewick_text::render {

// The length of the pieces a warp sink cuts segments into, in layout
// pixels: 2 on a path; for a style warp the smaller side of its box over
// 32, at least 0.5.
double warp_step(const warp::Warp& deformation);
// ceil(length / step), within 1..256.
std::uint32_t warp_pieces(double length, double step);

// Receives segments in layout space, cuts each into pieces, maps every
// piece end through the deformation and then the transform, and hands the
// pieces to the inner sink.
template <raster::LineSink Inner>
class WarpSink {
 public:
  WarpSink(Inner& inner, const warp::Warp& deformation, const raster::Xform& transform)
      : inner_(inner), warp_(deformation), xf_(transform), step_(warp_step(deformation)) {}

  void line(double x0, double y0, double x1, double y1) {
    const std::uint32_t n = warp_pieces(std::hypot(x1 - x0, y1 - y0), step_);
    double px = 0.0, py = 0.0;
    for (std::uint32_t i = 0; i <= n; ++i) {
      const double t = static_cast<double>(i) / n;
      const auto p = warp_.apply(x0 + t * (x1 - x0), y0 + t * (y1 - y0));
      const double qx = xf_.map_x(p.x, p.y), qy = xf_.map_y(p.x, p.y);
      if (i > 0) inner_.line(px, py, qx, qy);
      px = qx;
      py = qy;
    }
  }

 private:
  Inner& inner_;
  const warp::Warp& warp_;
  raster::Xform xf_;
  double step_;
};

// The tiled renderer's box sink: polls the cancel check per segment, and a
// segment with a non-finite coordinate sets the flag instead of growing the
// box.
class ZvTextBounds {
 public:
  explicit ZvTextBounds(const marblewick_raster::interrupt::CancelCheck& cancelled)
      : cancelled_(cancelled) {}

  void line(double x0, double y0, double x1, double y1);

  const std::optional<raster::Box>& box() const { return box_; }
  bool non_finite() const { return non_finite_; }

 private:
  const marblewick_raster::interrupt::CancelCheck& cancelled_;
  std::optional<raster::Box> box_;
  bool non_finite_ = false;
};

// The tiled renderer's coverage sink over one band of cells of a width ×
// height surface (cell k = row × width + column, stored at k − band start).
// Geometry that cannot be drawn in 32-bit floats stops it for good.
class ZvTextCoverage {
 public:
  ZvTextCoverage(std::span<float> cells, const marblewick_raster::interrupt::CancelCheck& cancelled,
                 std::uint64_t width, std::uint64_t height, std::uint64_t band_start)
      : cells_(cells), cancelled_(cancelled), width_(width), height_(height),
        band_start_(band_start) {}

  void line(double x0, double y0, double x1, double y1);

  bool stopped() const { return stopped_; }

 private:
  std::span<float> cells_;
  const marblewick_raster::interrupt::CancelCheck& cancelled_;
  std::uint64_t width_;
  std::uint64_t height_;
  std::uint64_t band_start_;
  bool stopped_ = false;
};

}  // namespace marblewick_text::render
