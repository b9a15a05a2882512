#pragma once
// Tiled shape rendering (built into marblewick_vector): the memory-bounded
// counterpart of CompiledShape::render for very large shapes. It renders a
// shape layer into a new surface one row at a time, keeps a feathered fill's
// coverage in a tiled surface of its own (whose tiles can page out to
// scratch storage), asks the cancellation check as it goes, and reports
// every failure as one message. The canvas-geometry jobs (canvas and image
// size, crop, rotation) render shape layers again through it.
//
// Its pixels are those of CompiledShape::render over the same rectangle,
// feathered fills included: both blur the same rows and columns with the
// same line passes.

#include "libs/color/color.hpp"
#include "libs/doc/shape.hpp"
#include "libs/geom/rect.hpp"
#include "libs/raster/interrupt.hpp"
#include "libs/raster/surface.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace marblewick_vector::zv_tiled {

// Every failure reads "Shape geometry: {inner}. / <the same in Arabic>".
inline constexpr std::string_view MESSAGE_PREFIX = "Shape geometry: ";
inline constexpr std::string_view MESSAGE_SUFFIX =
    ". / تعذّر إعداد هندسة الشكل دون تغيير جودته.";

// The inner texts besides the shape limits of validate_shape and the
// tiled storage's refusals (AllocationError::message()).
inline constexpr std::string_view CANCELLED = "cancelled";
inline constexpr std::string_view ALLOCATION_FAILED =
    "memory allocation failed because the memory allocator returned an error";

// The full message around an inner text.
std::string shape_geometry_message(std::string_view inner);

// `shape` rendered over `rect` into a new surface of `format` (transparent
// default pixel; tile pieces without a visible pixel are not stored), or
// the message of the first failure: the cancellation check answering true
// (asked first, then before every row of the coverage, every line of each
// blur phase and every output row), a shape beyond the shape limits, a
// refusal of the tiled storage, or a row or line buffer that cannot be
// reserved. A failure leaves nothing behind. Runs on the calling thread
// (the rasterizers may split rows on the pool); `progress` receives the
// fraction of rows and lines done.
std::expected<marblewick_raster::Surface, std::string> try_render_shape_tiled(
    const marblewick_doc::vector::ShapeLayer& shape, const marblewick_color::PixelFormat& format,
    const marblewick_geom::Rect& rect, const marblewick_raster::interrupt::CancelCheck& cancel,
    const marblewick_raster::interrupt::ProgressSink& progress =
        marblewick_raster::interrupt::ignore);

}  // namespace marblewick_vector::zv_tiled
