#pragma once
// A position in 64-bit floating point: document pixels with y pointing down
// unless a caller says otherwise.

#include "libs/base/json/fields.hpp"

#include <string_view>

namespace marblewick_geom {

struct Point {
  double x = 0.0;
  double y = 0.0;

  friend constexpr bool operator==(const Point&, const Point&) = default;

  // JSON {"x":..,"y":..}, a non-finite coordinate as null; also read from
  // the array form [x, y].
  static constexpr std::string_view json_name = "Point";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("x", &Point::x),
        json::required("y", &Point::y),
    };
  }
};

}  // namespace marblewick_geom
