#pragma once
// One input sample of a stroke. In command parameters a point is the array
// [x, y, pressure?, tiltX?, tiltY?, rotation?, timeMs?, wheel?], trailing
// values optional.

#include "libs/base/json/fields.hpp"
#include "libs/base/json/hook.hpp"

#include <string_view>

namespace marblewick_paint {

struct StrokePoint {
  double x = 0.0;  // document pixels
  double y = 0.0;
  float pressure = 1.0f;  // 0..1
  float tiltX = 0.0f;     // degrees
  float tiltY = 0.0f;
  float rotation = 0.0f;  // degrees
  double timeMs = 0.0;    // any origin; only differences count
  float wheel = 1.0f;     // 0..1

  bool operator==(const StrokePoint&) const = default;

  static constexpr std::string_view json_name = "StrokePoint";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using P = StrokePoint;
    return json::Fields{json::required("x", &P::x),
                        json::required("y", &P::y),
                        json::with_default("pressure", &P::pressure),
                        json::with_default("tiltX", &P::tiltX),
                        json::with_default("tiltY", &P::tiltY),
                        json::with_default("rotation", &P::rotation),
                        json::with_default("timeMs", &P::timeMs),
                        json::with_default("wheel", &P::wheel)};
  }

  // Written as the full array of eight numbers.
  static bool json_visit(marblewick_base::json::Visitor& v, const StrokePoint& point);
};

}  // namespace marblewick_paint
