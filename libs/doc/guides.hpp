#pragma once
// A document's ruler guides: the positions of the horizontal and vertical
// guides and the colours of single guides that replace the preference colour
// when they are drawn.
//
// A colour entry belongs to every guide of its orientation whose position is
// numerically equal (-0.0 matches 0.0, a NaN position matches nothing). The
// guide commands restore "every entry matches a guide" with prune_colors
// after moving, deleting and clearing guides; until then an entry may dangle.

#include "libs/base/function_ref.hpp"
#include "libs/base/json/fields.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marblewick_base::json {
class TextWriter;
enum class Layout;
}  // namespace marblewick_base::json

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

// ---- JSON entry points ----
//
// Both records read from and write to JSON through the base record layer.
//
//   deserialize<T>(node)        reads from one node of a value tree; the
//                               error is the text of the first failure.
//   serialize(value)            the value tree: keys in byte order.
//   serialize(writer, value)    streams text in field order.
//   to_text(value, layout)      the text writer into a string.
//   walk_numbers(value, visit)  every number in written order with its key
//                               path ("colors[1].rgb[0]"), for the native
//                               manifest's finite check.

template <typename T>
concept GuidesJsonForm = std::same_as<T, Guides> || std::same_as<T, GuideColor>;

// A number as a record holds it (the base layer's walker hands over the same).
using GuidesNumber = std::variant<float, double, std::int64_t, std::uint64_t>;
// Returns a text to stop the walk with, or nothing to go on.
using GuidesNumberVisit = marblewick_base::FunctionRef<std::optional<std::string>(
    std::string_view path, const GuidesNumber& number)>;

template <GuidesJsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node);

template <GuidesJsonForm T>
nlohmann::json serialize(const T& value);

template <GuidesJsonForm T>
void serialize(marblewick_base::json::TextWriter& writer, const T& value);

template <GuidesJsonForm T>
std::string to_text(const T& value, marblewick_base::json::Layout layout);

// The first text `visit` returned, or nothing when it never stopped.
template <GuidesJsonForm T>
std::optional<std::string> walk_numbers(const T& value, GuidesNumberVisit visit);

}  // namespace marblewick_doc
