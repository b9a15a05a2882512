#pragma once
// A layer's blend-if ranges: per channel, which brightness levels of the
// layer's own pixels and of the pixels beneath it take part in blending.
// Applying them to pixels is the compositor's work; this module holds the
// record, its list upkeep and its JSON form.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "libs/base/function_ref.hpp"
#include "libs/base/json/fields.hpp"

namespace marblewick_base::json {
class TextWriter;
enum class Layout;
}  // namespace marblewick_base::json

namespace marblewick_doc::blend_if {

// One pair of split sliders, levels 0 to 255. Each slider is (low, high):
// the two halves of a split slider, equal when it is not split. The command
// that sets them keeps black.first <= black.second <= white.first <=
// white.second; the record itself checks nothing.
struct BlendRange {
  std::pair<std::uint8_t, std::uint8_t> black{0, 0};
  std::pair<std::uint8_t, std::uint8_t> white{255, 255};

  // The default value is the neutral range: nothing drops out.
  bool operator==(const BlendRange&) const = default;

  static constexpr std::string_view json_name = "BlendRange";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("black", &BlendRange::black),
        json::required("white", &BlendRange::white),
    };
  }
};

// The ranges of one channel: [0] for this layer's own pixels, [1] for the
// pixels beneath.
using BlendIfEntry = std::array<BlendRange, 2>;

struct BlendIf {
  // Entry 0 is the composite (grey) channel, entry k >= 1 the document's
  // colour channel k in its mode's channel order. A missing entry is
  // neutral; set() never leaves a neutral entry at the end.
  std::vector<BlendIfEntry> ranges;

  bool operator==(const BlendIf&) const = default;

  // True when every entry is neutral in both ranges (the empty list too).
  bool is_default() const;

  // Stores `entry` for `channel`, padding the list with neutral entries up
  // to it, then drops neutral entries from the end (possibly all of them).
  void set(std::size_t channel, const BlendIfEntry& entry);

  static constexpr std::string_view json_name = "BlendIf";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{json::required("ranges", &BlendIf::ranges)};
  }
};

// ---- JSON entry points ----
//
// Both records go through the base record layer.
//
//   deserialize<T>(node)        reads from one node of a value tree; the
//                               error is the text of the first failure. An
//                               entry of "ranges" holding fewer than two
//                               ranges fails with "fewer elements in array".
//   serialize(value)            the value tree: keys in byte order.
//   serialize(writer, value)    streams text in field order.
//   to_text(value, layout)      the text writer into a string.
//   walk_numbers(value, visit)  every number in written order with its key
//                               path ("ranges[1][0].white[0]"), for the
//                               native manifest's finite check.

template <typename T>
concept JsonForm = std::same_as<T, BlendIf> || std::same_as<T, BlendRange>;

// A number as a record holds it (the base layer's walker hands over the same).
using Number = std::variant<float, double, std::int64_t, std::uint64_t>;
// Returns a text to stop the walk with, or nothing to go on.
using NumberVisit = marblewick_base::FunctionRef<std::optional<std::string>(std::string_view path,
                                                                            const Number& number)>;

template <JsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node);

template <JsonForm T>
nlohmann::json serialize(const T& value);

template <JsonForm T>
void serialize(marblewick_base::json::TextWriter& writer, const T& value);

template <JsonForm T>
std::string to_text(const T& value, marblewick_base::json::Layout layout);

// The first text `visit` returned, or nothing when it never stopped.
template <JsonForm T>
std::optional<std::string> walk_numbers(const T& value, NumberVisit visit);

}  // namespace marblewick_doc::blend_if
