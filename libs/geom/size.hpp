#pragma once
// An integer width and height.

#include "libs/base/json/fields.hpp"

#include <cstdint>
#include <string_view>

namespace marblewick_geom {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend constexpr bool operator==(const Size&, const Size&) = default;

  // JSON {"width":..,"height":..}; also read from the array form
  // [width, height].
  static constexpr std::string_view json_name = "Size";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("width", &Size::width),
        json::required("height", &Size::height),
    };
  }
};

}  // namespace marblewick_geom
