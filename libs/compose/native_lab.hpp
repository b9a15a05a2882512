#pragma once
// Native Lab compositing: a Lab document whose visible layer tree is simple
// enough, and which holds adjustments that work on stored Lab values, is
// composited in stored Lab (L/100, (a + 128)/255, (b + 128)/255) and only
// converted to sRGB at the end. Adjusted values are rounded to the document's
// sample depth as they would be stored; raster layers are never rounded.
//
// Lab accumulator: four floats per pixel, stored L, a, b and alpha, colours
// straight. A fresh pixel is neutral and transparent (0, 128/255, 128/255, 0).
//
// A stack borrows the document's surfaces and masks: it must not outlive the
// document. Nothing here reports errors.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "libs/color/color.hpp"
#include "libs/compose/adjust/lab_stored.hpp"
#include "libs/compose/buffer.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_doc {
struct Document;
struct Layer;
struct LayerMask;
}  // namespace marblewick_doc

namespace marblewick_raster {
class Surface;
}

namespace marblewick_compose::native_lab {

// Neutral stored a and b: 128/255.
inline constexpr float NEUTRAL_AB = 128.0f / 255.0f;

// One step of the stack, bottom first: a raster layer's surface (Lab, with
// or without alpha) or an adjustment's operation on stored Lab.
struct Item {
  std::variant<const marblewick_raster::Surface*, adjust::LabOp> source;
  // The layer's pixel mask when it is enabled; null otherwise.
  const marblewick_doc::LayerMask* mask = nullptr;
  // The layer's opacity × fill opacity, clamped to 0..1 (NaN 0).
  float opacity = 0.0f;
  // Raster items: the surface's content bounds once measured (the render
  // and the flattener measure every item once per call, after deciding to
  // composite); none: each composite measures them itself.
  std::optional<marblewick_geom::Rect> content;

  bool is_operation() const { return std::holds_alternative<adjust::LabOp>(source); }
};

struct LabStack {
  std::vector<Item> items;  // bottom first
  bool quantise = false;    // U8 and U16 documents
  float levels = 0.0f;      // 255 for U8, 32768 for U16, 0 for F32

  // The stack of `items` for a document of sample type `depth`.
  static LabStack for_depth(std::vector<Item> items, marblewick_color::SampleType depth);

  // Fills `result` with four floats per pixel of `rect` (row by row from the
  // top-left; nothing for an empty rectangle). `samples` and `mask` are
  // scratch, reused between calls.
  void composite(const marblewick_geom::Rect& rect, std::vector<float>& result,
                 std::vector<float>& samples, std::vector<float>& mask) const;
};

// Whether a layer's own settings allow native compositing (CMYK and Lab):
// Normal blending, not clipped, no feathered enabled pixel mask, no enabled
// vector mask, no effect drawn, no excluded channel, neutral blend-if,
// default advanced blending and no video.
bool simple(const marblewick_doc::Layer& layer);

// Turns the visible layers of `layers` (bottom first) into items appended to
// `items`; false as soon as one cannot be composited natively in Lab. The
// walk is the CMYK one (native::collect); raster surfaces must be Lab, and an
// adjustment needs an operation from adjust::lab_stored_op at `depth`.
bool collect(std::span<const marblewick_doc::Layer> layers, marblewick_color::SampleType depth,
             bool adjustments_allowed, std::vector<Item>& items, std::int32_t level);

// The document's composite over `rect` in sRGB RGBA floats, computed in
// stored Lab: none unless the document is Lab, its layers collect and at
// least one item is an operation. Chunks of max(band_rows, 1) full-width
// rows run on the pool. Transparent pixels stay (0, 0, 0, 0).
std::optional<Buffer> render_lab(const marblewick_doc::Document& doc,
                                 const marblewick_geom::Rect& rect, std::int32_t band_rows);

// The document's composite over `rect` as a new surface of `format` (Lab),
// on the calling thread in the bands of native::flatten_band_rows; with
// `onto_white` each pixel is laid over Lab white (and alpha, if any, becomes
// 1). None when the format or the document is not Lab or collecting fails;
// a stack of raster layers only is fine here.
std::optional<marblewick_raster::Surface> flatten_lab(const marblewick_doc::Document& doc,
                                                      const marblewick_geom::Rect& rect,
                                                      const marblewick_color::PixelFormat& format,
                                                      bool onto_white);

}  // namespace marblewick_compose::native_lab
