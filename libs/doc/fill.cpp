// Fill paint: re-expressing its colours in a colour mode, and its JSON
// entry points.

#include "libs/doc/fill.hpp"

#include "libs/base/json/define.hpp"

namespace marblewick_doc {

Fill Fill::in_mode(marblewick_color::ColorMode mode) const& { return Fill(*this).in_mode(mode); }

Fill Fill::in_mode(marblewick_color::ColorMode mode) && {
  if (auto* solid = std::get_if<Solid>(&value)) {
    solid->value = solid->value.in_mode(mode);
  } else if (auto* gradient = std::get_if<Gradient>(&value)) {
    for (auto& stop : gradient->stops) stop.second = stop.second.in_mode(mode);
  }
  // Pattern and generator fills hold no Color.
  return std::move(*this);
}

}  // namespace marblewick_doc

MW_JSON_ENTRY_POINTS(marblewick_doc::Fill);
