#pragma once
// A layer's blend-if ranges: per channel, which brightness levels of the
// layer's own pixels and of the pixels beneath it take part in blending.
// Applying them to pixels is the compositor's work; this module holds the
// record, its list upkeep and its JSON form.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "libs/base/json/fields.hpp"
#include "libs/base/json/hook.hpp"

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

  // An entry of "ranges" holding fewer than two ranges fails to read with
  // "fewer elements in array", which no option of the record layer says, so
  // the list reads itself (alone or nested in another record); it is written
  // by the layer.
  static constexpr std::string_view json_name = "BlendIf";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{json::required("ranges", &BlendIf::ranges)};
  }
  static marblewick_base::json::Status json_read(const nlohmann::json& in, BlendIf& out,
                                                 marblewick_base::json::ReadMode mode);
};

}  // namespace marblewick_doc::blend_if
