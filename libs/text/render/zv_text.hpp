#pragma once
// The checked helpers of the bounded (tiled) text renderer: every failure
// is a sentence for the user beginning "Text", and every allocation is
// fallible. Built from the tiled renderer's integration.

#include "libs/color/color.hpp"
#include "libs/geom/affine.hpp"
#include "libs/geom/rect.hpp"
#include "libs/raster/interrupt.hpp"
#include "libs/doc/text/shape.hpp"
#include "libs/text/layout/text_layout.hpp"
#include "libs/text/render/rasterize.hpp"
#include "libs/text/render/rendered.hpp"
#include "libs/text/render/sinks.hpp"
#include "libs/text/warp.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace marblewick_text::render {

using TextError = std::string;
using Coords = std::vector<std::vector<std::int16_t>>;

// One colour pass of a rendering: a colour and whether any of its glyphs is
// emboldened.
struct ZvTextColor {
  marblewick_color::Color color;
  bool bold = false;
};

std::expected<void, TextError> zv_text_check(const marblewick_raster::interrupt::CancelCheck& cancel);

// One copy of every face's variation coordinates, in face order.
std::expected<Coords, TextError> zv_text_coords(
    const std::vector<layout::GlyphFace>& faces,
    const marblewick_raster::interrupt::CancelCheck& cancel);

// The ink rectangle in document pixels, one pixel of margin on each side,
// of every glyph and decoration or of those of `only_color`; all zero when
// nothing is inked.
std::expected<marblewick_geom::Rect, TextError> zv_text_bounds(
    const layout::TextLayout& layout, const Coords& coords,
    const marblewick_geom::Affine& transform,
    const std::optional<marblewick_color::Color>& only_color, const warp::Warp* deformation,
    const marblewick_raster::interrupt::CancelCheck& cancel);

// Adds the colour (with its bold flag) to the passes, once per colour.
std::expected<void, TextError> zv_text_record(std::vector<ZvTextColor>& passes,
                                              const marblewick_color::Color& color, bool bold);

// `count` zeroed cells.
std::expected<std::vector<float>, TextError> zv_text_zeroed(std::size_t count);

// One colour pass of a laid-out text into one band of a tiled coverage
// sink; the cancel check is polled before every glyph. Items marked in
// `skip` (glyphs, then decorations) are left out.
std::expected<void, TextError> zv_text_draw(const layout::TextLayout& layout,
                                            const marblewick_geom::Affine& transform,
                                            const marblewick_color::Color& color,
                                            const warp::Warp* deformation, GlyphSelection selection,
                                            ZvTextCoverage& sink,
                                            const marblewick_raster::interrupt::CancelCheck& cancel,
                                            std::span<const bool> skip = {});

// The bounded rendering of a laid-out text: row by row in 256-pixel
// segments, each colour's running sums carried across segments and rows,
// so the pixels equal the whole-layer rendering's; only segments with ink
// are written. Progress once per row.
std::expected<Rendered, TextError> render_tiled(
    const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
    const marblewick_color::PixelFormat& format, marblewick_doc::text::AntiAlias antialias,
    const warp::Warp* deformation, const marblewick_raster::interrupt::CancelCheck& cancel,
    const marblewick_raster::interrupt::ProgressSink& progress);

}  // namespace marblewick_text::render
