#pragma once
// Two-dimensional affine transforms.

#include "libs/base/json/fields.hpp"
#include "libs/geom/point.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace marblewick_geom {

// m = [a, b, c, d, e, f] maps (x, y) to (a·x + c·y + e, b·x + d·y + f):
// (a, b) is the image of the unit x vector, (c, d) that of the unit y
// vector, (e, f) the translation.
struct Affine {
  std::array<double, 6> m{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

  static constexpr Affine identity() { return {}; }

  constexpr Point apply(Point p) const {
    return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
  }

  // The transform that applies this one first and `other` second.
  constexpr Affine then(const Affine& other) const {
    const auto& [a, b, c, d, e, f] = m;
    const auto& [A, B, C, D, E, F] = other.m;
    return {{a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D, e * A + f * C + E,
             e * B + f * D + F}};
  }

  // None when |det| < 1e-12. A NaN determinant passes that test and gives a
  // transform of NaNs, which callers that need finite maps check themselves.
  std::optional<Affine> inverse() const;

  friend constexpr bool operator==(const Affine&, const Affine&) = default;

  // JSON {"m":[a,b,c,d,e,f]}, a non-finite entry as null; also read from
  // the array form [[a, b, c, d, e, f]].
  static constexpr std::string_view json_name = "Affine";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{json::required("m", &Affine::m)};
  }
};

}  // namespace marblewick_geom
