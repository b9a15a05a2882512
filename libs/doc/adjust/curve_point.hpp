#pragma once
// One point of a tone curve: takes the tone `input` to `output`, both 0 to 1.
// Curves adjustments, duotone ink curves and custom effect contours hold
// lists of these.

#include <string_view>

#include "libs/base/json/fields.hpp"

namespace marblewick_doc::adjust {

struct CurvePoint {
  float input = 0.0f;
  float output = 0.0f;

  bool operator==(const CurvePoint&) const = default;

  static constexpr std::string_view json_name = "CurvePoint";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("input", &CurvePoint::input),
        json::required("output", &CurvePoint::output),
    };
  }
};

}  // namespace marblewick_doc::adjust
