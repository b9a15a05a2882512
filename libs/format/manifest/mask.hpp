#pragma once
// The manifest form of a pixel mask: a layer's "mask" and a smart object's
// "filter_mask". All five keys are required; where the mask is optional the
// whole record is null (or, in the object form, left out).

#include "libs/base/json/fields.hpp"
#include "libs/format/manifest/surface.hpp"

#include <string_view>

namespace marblewick_format::manifest {

struct MaskM {
  // The mask's values; its default pixel is the value wherever no tile is
  // stored.
  SurfaceM surface;
  bool enabled = true;
  bool linked = true;
  float density = 1.0f;
  float feather = 0.0f;  // pixels

  bool operator==(const MaskM&) const = default;

  static constexpr std::string_view json_name = "MaskM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("surface", &MaskM::surface),
        json::required("enabled", &MaskM::enabled),
        json::required("linked", &MaskM::linked),
        json::required("density", &MaskM::density),
        json::required("feather", &MaskM::feather),
    };
  }
};

}  // namespace marblewick_format::manifest
