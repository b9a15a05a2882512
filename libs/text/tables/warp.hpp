#pragma once
// Text on a path and warp style names. A PathFrame is one subpath flattened
// into a polyline parametrised by arc length: for any distance along it, the
// point there and the unit direction. Warp styles are stored by their keys
// ("warpArc") and named by users and commands by short names ("arc").

#include "libs/doc/vector.hpp"
#include "libs/geom/point.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace marblewick_text::warp {

struct FrameLookup {
  marblewick_geom::Point position;
  marblewick_geom::Point direction;  // unit length
};

class PathFrame {
 public:
  // None for a path that cannot carry text: fewer than two knots, a
  // non-finite coordinate among the first 4096 segments, fewer than two
  // distinct points, a total length not above 1e-6 or not finite, or a
  // non-finite start offset. Each segment is sampled 4 to 128 times, about
  // once per 2 units of control-polygon length; flip reverses the path.
  static std::optional<PathFrame> new_(const marblewick_doc::vector::Subpath& subpath, bool flip,
                                       float start);

  // The point at distance `s` and the direction there. Distances before the
  // start or past the end continue along the first or last segment; at an
  // inner vertex the incoming segment holds.
  FrameLookup at(double s) const;

  const std::vector<marblewick_geom::Point>& points() const { return points_; }
  const std::vector<double>& lengths() const { return lengths_; }
  double total_length() const { return lengths_.empty() ? 0.0 : lengths_.back(); }
  double offset() const { return offset_; }

 private:
  std::vector<marblewick_geom::Point> points_;
  std::vector<double> lengths_;
  double offset_ = 0.0;
};

// The distance along the (possibly reversed) path of the path point nearest
// to (x, y); ties keep the earlier part. None when no frame can be built.
std::optional<double> arc_length_at(const marblewick_doc::vector::Subpath& subpath, bool flip,
                                    double x, double y);

// "warpArc" → "arc"; "warpNone" → "none"; exact case. None otherwise.
std::optional<std::string_view> short_style(std::string_view key);
// A key or short name in any ASCII case ("ARCLOWER", "warpfish") → the key
// as stored ("warpArcLower", "warpFish"); "none" and "warpNone" →
// "warpNone". None otherwise.
std::optional<std::string_view> psd_style(std::string_view name);

}  // namespace marblewick_text::warp
