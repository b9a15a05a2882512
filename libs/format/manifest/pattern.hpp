#pragma once
// A document pattern in the manifest, its pixels as a surface record.

#include "libs/base/json/fields.hpp"
#include "libs/format/lib.hpp"
#include "libs/format/manifest/surface.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace marblewick_format::manifest {

struct PatternM {
  std::string id;
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  SurfaceM surface;

  bool operator==(const PatternM&) const = default;

  static constexpr std::string_view json_name = "PatternM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("id", &PatternM::id),
        json::required("name", &PatternM::name),
        json::required("width", &PatternM::width),
        json::required("height", &PatternM::height),
        json::required("surface", &PatternM::surface),
    };
  }
};

// Longest side of a stored pattern.
inline constexpr std::uint32_t kMaxPatternSide = 30000;

// A pattern's size as a load admits it: a zero side is Corrupt "pattern `{}`
// is {}×{} px"; a side above kMaxPatternSide is LimitExceeded "pattern `{}`
// is {}×{} px (max {} per side)". The surface's extent is not compared.
std::expected<void, FormatError> check_pattern_size(const PatternM& pattern);

}  // namespace marblewick_format::manifest
