#pragma once
// A document's ruler guides: the positions of the horizontal and vertical
// guides and the colours of single guides that replace the preference colour
// when they are drawn.
//
// A colour entry belongs to every guide of its orientation whose position is
// numerically equal (-0.0 matches 0.0, a NaN position matches nothing). The
// guide commands restore "every entry matches a guide" with prune_colors
// after moving, deleting and clearing guides; until then an entry may dangle.

#include "libs/base/json/fields.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace marblewick_doc {

// Red, green and blue, 0 to 255.
using GuideRgb = std::array<std::uint8_t, 3>;

struct GuideColor {
  bool vertical = false;  // a vertical guide's colour (false: a horizontal one's)
  double position = 0.0;  // the guide's position, in document pixels
  GuideRgb rgb{};

  bool operator==(const GuideColor&) const = default;

  static constexpr std::string_view json_name = "GuideColor";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("vertical", &GuideColor::vertical),
        json::required("position", &GuideColor::position),
        json::required("rgb", &GuideColor::rgb),
    };
  }
};

struct Guides {
  // Distances from the top edge, in document pixels, in the order the
  // commands put them: unsorted, fractions allowed, repeats allowed.
  std::vector<double> horizontal;
  // Distances from the left edge, likewise.
  std::vector<double> vertical;
  // Colours of single guides, in the order they were set.
  std::vector<GuideColor> colors;

  bool operator==(const Guides&) const = default;

  // The colour of the first entry (in list order) for exactly this
  // orientation and position; none when there is no such entry.
  std::optional<GuideRgb> color(bool vertical, double position) const;

  // Drops every entry for this orientation and position, then appends one
  // with `color` when it is given. Records the colour whether or not a guide
  // stands there.
  void set_color(bool vertical, std::optional<GuideRgb> color, double position);

  // Drops the entries that match no guide of their orientation; the others
  // keep their order.
  void prune_colors();

  static constexpr std::string_view json_name = "Guides";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("horizontal", &Guides::horizontal),
        json::required("vertical", &Guides::vertical),
        json::with_default("colors", &Guides::colors)
            .skip_when([](const std::vector<GuideColor>& colors) { return colors.empty(); }),
    };
  }
};

}  // namespace marblewick_doc
