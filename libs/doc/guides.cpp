#include "libs/doc/guides.hpp"

#include "libs/base/json/define.hpp"

#include <algorithm>

namespace marblewick_doc {

namespace {

// Numeric equality on purpose: -0.0 matches 0.0 and NaN matches nothing.
bool same_guide(const GuideColor& entry, bool vertical, double position) {
  return entry.vertical == vertical && entry.position == position;
}

}  // namespace

std::optional<GuideRgb> Guides::color(bool vertical, double position) const {
  for (const GuideColor& entry : colors) {
    if (same_guide(entry, vertical, position)) return entry.rgb;
  }
  return std::nullopt;
}

void Guides::set_color(bool vertical, std::optional<GuideRgb> color, double position) {
  std::erase_if(colors, [&](const GuideColor& entry) { return same_guide(entry, vertical, position); });
  if (color) colors.push_back({vertical, position, *color});
}

void Guides::prune_colors() {
  if (colors.empty()) return;
  std::erase_if(colors, [&](const GuideColor& entry) {
    const std::vector<double>& guides = entry.vertical ? vertical : horizontal;
    return std::ranges::none_of(guides, [&](double p) { return p == entry.position; });
  });
}

}  // namespace marblewick_doc

MW_JSON_ENTRY_POINTS(marblewick_doc::Guides);
MW_JSON_ENTRY_POINTS(marblewick_doc::GuideColor);
