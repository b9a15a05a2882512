#pragma once
// The deformation of a laid-out text: a preset warp style evaluated over
// the text's bounds, or the frame of the path the text runs along. The
// renderers map points through it and never change it.

#include "libs/doc/text/shape.hpp"
#include "libs/geom/point.hpp"
#include "libs/geom/warp.hpp"
#include "libs/text/tables/warp.hpp"

#include <optional>
#include <variant>

namespace marblewick_text::warp {

class Warp {
 public:
  // The style form over `bounds` (x0, y0, x1, y1 in layout pixels). None
  // unless `settings.style` is exactly one of the fifteen preset keys and
  // the preset deforms over these bounds (they have area, and bend and
  // distortions are not all zero).
  static std::optional<Warp> new_(const marblewick_doc::text::TextWarp& settings, float x0,
                                  float y0, float x1, float y1);
  // The path form; none when the path gives no frame.
  static std::optional<Warp> on_path(const marblewick_doc::text::PathText& path);

  // A layout point mapped through the deformation. On a path, x runs along
  // the path from its start offset and y along the normal (−u.y, u.x).
  marblewick_geom::Point apply(double x, double y) const;

  const PathFrame* path_frame() const { return std::get_if<PathFrame>(&form_); }
  const marblewick_geom::warp::StyleWarp* style_warp() const {
    return std::get_if<marblewick_geom::warp::StyleWarp>(&form_);
  }

 private:
  explicit Warp(std::variant<PathFrame, marblewick_geom::warp::StyleWarp> form)
      : form_(std::move(form)) {}

  std::variant<PathFrame, marblewick_geom::warp::StyleWarp> form_;
};

// The point at `frame.offset() + x` along the path, carried y along the normal.
marblewick_geom::Point path_point(const PathFrame& frame, double x, double y);

}  // namespace marblewick_text::warp
