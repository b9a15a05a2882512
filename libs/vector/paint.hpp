#pragma once
// The per-pixel colour source of a shape layer's fill or stroke, built once
// from a document Fill when the shape is compiled and then read by many
// threads at once. Building does all the work that does not depend on the
// pixel: stop colours to RGB, stable sorting of both stop lists, moving a
// linear gradient's end points onto whole pixels. Evaluating is a little
// geometry, two bisections, an interpolation and an optional dither.
//
// Colours are straight (not premultiplied) red, green, blue, alpha floats.
// Pattern and generator fills paint nothing here (transparent black).

#include "libs/doc/effects/gradient.hpp"
#include "libs/doc/fill.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_vector {

// x0, y0, x1, y1 in document pixels.
using Box = std::array<double, 4>;

// Straight red, green, blue, alpha.
using Rgba = std::array<float, 4>;

// The placement fields of a gradient that pixel alignment may replace.
struct GradientPlacement {
  float angle = 0.0f;                          // degrees, counter-clockwise on screen
  float scale = 1.0f;                          // 1 spans the frame
  std::pair<float, float> offset{0.0f, 0.0f};  // centre shift, fractions of the frame size

  friend bool operator==(const GradientPlacement&, const GradientPlacement&) = default;
};

// A Linear, Reflected or Noise gradient's placement moved so that its end
// points (its centre and end for Reflected) fall on whole pixels of the
// frame; any other style, a non-finite field, or snapped ends less than
// half a pixel apart give the placement back unchanged.
GradientPlacement pixel_aligned(const marblewick_doc::effects::GradientStyle& style,
                                const Box& frame, GradientPlacement placement);

struct Paint {
  // Transparent black everywhere.
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };

  struct Solid {
    Rgba color{};
    friend bool operator==(const Solid&, const Solid&) = default;
  };

  struct ColorStop {
    float position = 0.0f;
    Rgba color{};
    friend bool operator==(const ColorStop&, const ColorStop&) = default;
  };

  struct OpacityStop {
    float position = 0.0f;
    float opacity = 1.0f;
    friend bool operator==(const OpacityStop&, const OpacityStop&) = default;
  };

  // The frame geometry of a gradient, derived from its frame and placement
  // by from_fill so that `at` needs no trigonometry.
  struct Geometry {
    double size_x = 1.0, size_y = 1.0;      // frame size, each side at least 1
    double centre_x = 0.0, centre_y = 0.0;  // gradient centre, offset applied
    double theta = 0.0;                     // angle in radians
    double sin = 0.0, cos = 1.0;
    double linear = 1.0;  // how far the frame reaches along the direction, times the scale
    double radial = 1.0;  // the radial size, times the scale

    friend bool operator==(const Geometry&, const Geometry&) = default;
  };

  struct Gradient {
    std::vector<ColorStop> stops;            // sorted by position (IEEE total order, stable)
    std::vector<float> midpoints;            // as stored; entry i between stops i and i + 1
    std::vector<OpacityStop> opacity_stops;  // sorted the same way
    marblewick_doc::effects::GradientStyle style;
    GradientPlacement placement;  // after pixel alignment
    Box frame{};                  // what the geometry is measured against
    bool reverse = false;
    bool dither = false;
    Geometry geometry;  // of frame and placement

    friend bool operator==(const Gradient&, const Gradient&) = default;
  };

  std::variant<None, Solid, Gradient> value;

  // `bounds` are the shape path's control bounds (all zero without knots),
  // `area` the rectangle the shape is compiled for; an aligned gradient
  // measures against the bounds, any other against the area.
  static Paint from_fill(const marblewick_doc::Fill& fill, const Box& bounds, const Box& area);

  // The colour at (x, y); callers pass pixel centres (column + 0.5,
  // row + 0.5). Allocates nothing.
  Rgba at(double x, double y) const;

  friend bool operator==(const Paint&, const Paint&) = default;
};

}  // namespace marblewick_vector
