#pragma once
// Native CMYK compositing: a CMYK document whose visible layer tree is simple
// enough is composited in its own inks instead of in sRGB. The tree is
// flattened into a stack of ink steps (raster layers laid over, adjustments
// run on the inks), the stack is composited band by band, and only the
// result is converted to sRGB. Any layer feature outside the simple set
// declines the whole document; the caller then composites in sRGB.
//
// Ink accumulator: five floats per pixel, cyan, magenta, yellow, black and
// alpha, inks straight (not multiplied by alpha), 0 no ink to 1 full ink.
// A fresh accumulator is all zeros: no ink, transparent.
//
// A stack borrows the document's surfaces, masks and adjustments: it must
// not outlive the document it was built from. Nothing here reports errors.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "libs/color/color.hpp"
#include "libs/compose/adjust/tones.hpp"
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

namespace marblewick_compose::native {

// Levels or Curves in the CMYK tone space, or Brightness/Contrast: four
// tables (cyan, magenta, yellow, black) indexed by 1 - ink, giving 1 - the
// new ink.
struct ToneTablesOp {
  adjust::ToneTables tables;
};

// Hue/Saturation without colorize and Color Balance, run on the CMY inks
// through adjust::apply_cmy.
struct CmyOp {
  const adjust::Adjustment* adjustment = nullptr;
};

// Invert, Posterize and Threshold, run pixel by pixel through
// adjust::stored_channels.
struct StoredChannelsOp {
  const adjust::Adjustment* adjustment = nullptr;
};

using InkOp = std::variant<ToneTablesOp, CmyOp, StoredChannelsOp>;

// One step of the stack, bottom first: a raster layer's surface (CMYK, with
// or without alpha) or an adjustment's ink operation.
struct Item {
  std::variant<const marblewick_raster::Surface*, InkOp> source;
  // The layer's pixel mask when it is enabled; null otherwise.
  const marblewick_doc::LayerMask* mask = nullptr;
  // The layer's opacity × fill opacity, clamped to 0..1 (NaN 0).
  float opacity = 0.0f;
  // Raster items: the surface's content bounds once measured (the render
  // and the flattener measure every item once per call, after deciding to
  // composite); none: each composite measures them itself.
  std::optional<marblewick_geom::Rect> content;

  bool is_adjustment() const { return std::holds_alternative<InkOp>(source); }
};

struct InkStack {
  std::vector<Item> items;  // bottom first
  // The document's sample type, handed to the adjustment operations.
  marblewick_color::SampleType depth = marblewick_color::SampleType::U8;

  // The stack of a CMYK document, or none when the document is in another
  // mode or a visible layer cannot be composited natively.
  static std::optional<InkStack> new_(const marblewick_doc::Document& doc);

  // Whether any item is an adjustment.
  bool has_adjustment() const;

  // Fills `acc` with five floats per pixel of `rect` (row by row from the
  // top-left; nothing for an empty rectangle). `samples` and `mask` are
  // scratch, reused between calls.
  void composite(const marblewick_geom::Rect& rect, std::vector<float>& acc,
                 std::vector<float>& samples, std::vector<float>& mask) const;
};

// Turns the visible layers of `layers` (bottom first) into items appended to
// `items`; false as soon as one cannot be composited natively (the items
// appended so far are then meaningless). Groups that pass through are
// flattened in place at `level` + 1; a level above 64 fails.
bool collect(std::span<const marblewick_doc::Layer> layers, marblewick_color::SampleType depth,
             bool adjustments_allowed, std::vector<Item>& items, std::int32_t level);

// The document's composite over `rect` in sRGB RGBA floats, computed in its
// inks: none unless the document is CMYK, its stack can be built and holds
// an adjustment. Chunks of max(band_rows, 1) full-width rows run on the
// pool; each converts with the document's CMYK space (or the default chain
// when it has none). Transparent pixels stay (0, 0, 0, 0).
std::optional<Buffer> render_cmyk(const marblewick_doc::Document& doc,
                                  const marblewick_geom::Rect& rect, std::int32_t band_rows);

// The document's composite over `rect` as a new surface of `format` (CMYK),
// on the calling thread in bands of whole tile rows; with `onto_white` the
// inks are scaled by coverage (and alpha, if any, becomes 1). None when the
// format is not CMYK or the stack cannot be built; a stack of raster layers
// only is fine here.
std::optional<marblewick_raster::Surface> flatten_cmyk(const marblewick_doc::Document& doc,
                                                       const marblewick_geom::Rect& rect,
                                                       const marblewick_color::PixelFormat& format,
                                                       bool onto_white);

// Rows per band of the native flatteners for a rectangle `width` pixels
// wide: 256 above 8,388,608 columns, else 8,388,608 ÷ width rounded up to a
// multiple of 256 (a band holds about eight million pixels in whole tile
// rows). Widths below 1 count as 1.
std::int64_t flatten_band_rows(std::int64_t width);

}  // namespace marblewick_compose::native
