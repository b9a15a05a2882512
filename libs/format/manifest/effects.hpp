#pragma once
// The manifest form of a layer style: the master switch, the effect list in
// the document model's own form, the raw PSD effects data as a blob hash and
// the effects' reference point. Every key is always written; an absent hash
// or point as null.

#include "libs/base/json/fields.hpp"
#include "libs/doc/effects/effect.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_format::manifest {

struct EffectsM {
  bool enabled = true;
  std::vector<marblewick_doc::effects::Effect> items;  // in the style's order
  // Hash of the blob holding the raw PSD effects data; none when the style
  // has no raw data or it is empty.
  std::optional<std::string> psd_raw;
  // The reference point (x, y) read from a PSD file.
  std::optional<std::pair<double, double>> reference;

  bool operator==(const EffectsM&) const = default;

  static constexpr std::string_view json_name = "EffectsM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("enabled", &EffectsM::enabled),
        json::required("items", &EffectsM::items),
        json::optional("psd_raw", &EffectsM::psd_raw).required_in_array(),
        json::optional("reference", &EffectsM::reference).required_in_array(),
    };
  }
};

}  // namespace marblewick_format::manifest
