// Arbitrary path JSON through the road of a shape from outside: the limits
// check, compiling and rendering 64 x 64 straight RGBA. A path that passes
// the limits must compile and render without crashing, and every rendered
// value must be a number in 0..1. Each path is tried as a plain fill, as a
// feathered, half-dense fill with an inside stroke, and as a dashed stroke
// with round caps.

#include "libs/base/json/entry.hpp"
#include "libs/doc/shape.hpp"
#include "libs/vector/compiled_shape.hpp"
#include "libs/vector/flatten.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

namespace json = marblewick_base::json;
using marblewick_doc::Fill;
using marblewick_doc::vector::LineCap;
using marblewick_doc::vector::LineJoin;
using marblewick_doc::vector::Path;
using marblewick_doc::vector::ShapeLayer;
using marblewick_doc::vector::ShapeStroke;
using marblewick_doc::vector::StrokeAlign;
using marblewick_vector::CompiledShape;

constexpr marblewick_geom::Rect AREA{0, 0, 64, 64};

Fill solid(float r, float g, float b, float a) {
  return Fill{Fill::Solid{{marblewick_color::ColorMode::Rgb, {r, g, b, 0.0f}, a}}};
}

void render_checked(const ShapeLayer& shape) {
  if (!marblewick_vector::flatten::validate_shape(shape.path, shape.stroke)) return;
  const CompiledShape compiled = CompiledShape::new_(shape, AREA, marblewick_vector::FILL_TOLERANCE);
  for (const auto& pixel : compiled.render_rgba(AREA)) {
    for (const float v : pixel) {
      if (!(v >= 0.0f && v <= 1.0f)) {
        std::fprintf(stderr, "rendered value %g outside 0..1\n", static_cast<double>(v));
        std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto path = json::read_text<Path>(text);
  if (!path) return 0;

  ShapeLayer plain;
  plain.path = *path;
  plain.fill = solid(0.9f, 0.2f, 0.4f, 1.0f);
  render_checked(plain);

  ShapeLayer soft = plain;
  soft.density = 0.5f;
  soft.feather = 1.5f;
  ShapeStroke inside;
  inside.width = 2.0f;
  inside.align = StrokeAlign::Inside;
  inside.join = LineJoin::Round;
  inside.paint = solid(0.1f, 0.8f, 0.3f, 0.7f);
  soft.stroke = inside;
  render_checked(soft);

  ShapeLayer dashed;
  dashed.path = *path;
  ShapeStroke stroke;
  stroke.width = 3.0f;
  stroke.cap = LineCap::Round;
  stroke.miter_limit = 4.0f;
  stroke.dashes = {1.0f, 0.5f, 0.0f};
  stroke.dash_offset = 0.3f;
  dashed.stroke = stroke;
  render_checked(dashed);
  return 0;
}
