#pragma once
// Response curves: a monotone cubic through up to 16 control points, shaping
// a dynamic's control input. Fixed size, no heap: evaluated per dab.

#include "libs/base/json/hook.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace marblewick_paint::curve {

struct ResponseCurve {
  static constexpr std::size_t MAX_POINTS = 16;

  std::array<float, MAX_POINTS> xs{0.0f, 1.0f};
  std::array<float, MAX_POINTS> ys{0.0f, 1.0f};
  std::array<float, MAX_POINTS> tangents{1.0f, 1.0f};
  std::uint8_t count = 2;

  // The identity curve: (0, 0) and (1, 1).
  ResponseCurve() = default;

  // Never fails: non-finite points are dropped, the rest clamped to 0..1,
  // sorted, merged within 1e-6, cut to 16 and made non-decreasing; fewer
  // than two points give the identity curve.
  static ResponseCurve make(std::span<const std::pair<float, float>> points);

  // Defined for every input; NaN counts as 0.
  float eval(float x) const;

  bool operator==(const ResponseCurve&) const = default;

  // An array of [input, output] pairs, normalised on reading.
  static marblewick_base::json::Status json_read(const nlohmann::json& in, ResponseCurve& out,
                                                 marblewick_base::json::ReadMode mode);
  static bool json_visit(marblewick_base::json::Visitor& v, const ResponseCurve& curve);
};

}  // namespace marblewick_paint::curve
