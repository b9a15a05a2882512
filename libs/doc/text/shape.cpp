#include "libs/doc/text/shape.hpp"

#include "libs/base/json/define.hpp"

#include <cstddef>

MW_JSON_ENTRY_POINTS(marblewick_doc::text::TextShape);
MW_JSON_ENTRY_POINTS(marblewick_doc::text::TextWarp);
MW_JSON_ENTRY_POINTS(std::optional<marblewick_doc::text::TextWarp>);
MW_JSON_ENTRY_POINTS(marblewick_doc::text::Orientation);
MW_JSON_ENTRY_POINTS(marblewick_doc::text::AntiAlias);

namespace marblewick_doc::text {

namespace warp = marblewick_geom::warp;

std::optional<warp::WarpStyle> TextWarp::preset() const {
  // The descriptor ids of the presets proper: everything after "warpNone"
  // and "warpCustom".
  constexpr auto ids = warp::descriptor_names();
  constexpr auto first = static_cast<std::size_t>(warp::WarpStyle::Arc);
  for (std::size_t i = first; i < ids.size(); ++i) {
    if (ids[i] == style) return static_cast<warp::WarpStyle>(i);
  }
  return std::nullopt;
}

std::optional<warp::StyleWarp> TextWarp::style_warp(const warp::Bounds& bounds) const {
  const auto style = preset();
  if (!style) return std::nullopt;
  // The warp model clamps the percentages and takes a non-finite one as 0.
  return warp::StyleWarp::new_(*style, !horizontal, bounds, value, horizontal_distortion,
                               vertical_distortion);
}

}  // namespace marblewick_doc::text
