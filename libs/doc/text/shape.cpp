#include "libs/doc/text/shape.hpp"

#include "libs/doc/text/json_impl.hpp"

#include <cstddef>

namespace marblewick_doc::text {

namespace warp = marblewick_geom::warp;

MW_TEXT_JSON_ENTRY_POINTS(TextWarp);
MW_TEXT_JSON_ENTRY_POINTS(std::optional<TextWarp>);
MW_TEXT_JSON_ENTRY_POINTS(Orientation);
MW_TEXT_JSON_ENTRY_POINTS(AntiAlias);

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
