#include "libs/text/warp.hpp"

namespace marblewick_text::warp {

std::optional<Warp> Warp::new_(const marblewick_doc::text::TextWarp& settings, float x0, float y0,
                               float x1, float y1) {
  // style_warp matches the key exactly and gives none where the preset
  // would change nothing.
  auto style = settings.style_warp({x0, y0, x1, y1});
  if (!style) return std::nullopt;
  return Warp(std::move(*style));
}

std::optional<Warp> Warp::on_path(const marblewick_doc::text::PathText& path) {
  auto frame = PathFrame::new_(path.path, path.flip, path.start);
  if (!frame) return std::nullopt;
  return Warp(std::move(*frame));
}

marblewick_geom::Point path_point(const PathFrame& frame, double x, double y) {
  const FrameLookup at = frame.at(x + frame.offset());
  return {at.position.x - y * at.direction.y, at.position.y + y * at.direction.x};
}

marblewick_geom::Point Warp::apply(double x, double y) const {
  if (const auto* frame = path_frame()) return path_point(*frame, x, y);
  return std::get<marblewick_geom::warp::StyleWarp>(form_).apply({x, y});
}

}  // namespace marblewick_text::warp
