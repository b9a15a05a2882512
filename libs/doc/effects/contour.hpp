#pragma once
// Effect contours (transfer curves over 0..1 laid over a shadow's coverage,
// a glow's fade, the satin's shading and a bevel's gloss and edge) and the
// document's global light.

#include "libs/base/json/fields.hpp"
#include "libs/doc/adjust/curve_point.hpp"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marblewick_doc::effects {

using adjust::CurvePoint;

// The identity curve, output = input.
struct LinearContour {
  static constexpr std::string_view json_variant = "Linear";
  bool operator==(const LinearContour&) const = default;
};

// A curve through `points`, taken in order of their inputs (the list order
// carries no meaning but is kept). corners[i] marks points[i] as a corner;
// points without an entry are smooth, and entries past the last point mean
// nothing. An empty corner list is the usual form and is left out of the
// written form. The name is for display only: a custom contour named
// "Linear" stays custom.
struct CustomContour {
  std::string name;
  std::vector<CurvePoint> points;
  std::vector<bool> corners;

  // Field by field: [false, false] corners differ from [] although they
  // draw the same curve; a NaN point makes the contour unequal to itself.
  bool operator==(const CustomContour&) const = default;

  static constexpr std::string_view json_variant = "Custom";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("name", &CustomContour::name),
        json::required("points", &CustomContour::points),
        json::with_default("corners", &CustomContour::corners)
            .skip_when([](const std::vector<bool>& corners) { return corners.empty(); }),
    };
  }
};

// There is no default contour: whoever makes an effect chooses it.
using Contour = std::variant<LinearContour, CustomContour>;

// The document's light, shared by the shadows and bevels that use it. A new
// document holds 120 and 30; the record itself has no default and accepts
// any number (the command that sets it keeps the ranges).
struct GlobalLight {
  // Degrees counter-clockwise from the positive x axis, y up on screen: the
  // direction the light falls from (0 from the right, 90 from above).
  float angle = 0.0f;
  // Degrees above the image plane: 90 straight above, 0 grazing.
  float altitude = 0.0f;

  bool operator==(const GlobalLight&) const = default;

  static constexpr std::string_view json_name = "GlobalLight";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("angle", &GlobalLight::angle),
        json::required("altitude", &GlobalLight::altitude),
    };
  }
};

}  // namespace marblewick_doc::effects
