#pragma once
// The compositor's outward conversions: the whole document (or a rectangle)
// composited at full resolution as a buffer or as a surface in a chosen
// pixel format, and thumbnails whose longer side fits a given size.

#include <array>
#include <cstdint>
#include <optional>

#include "libs/color/color.hpp"
#include "libs/compose/buffer.hpp"

namespace marblewick_doc {
struct Document;
}
namespace marblewick_raster {
class Surface;
}

namespace marblewick_compose {

// An sRGB colour flattened images are laid over; none keeps transparency.
using Background = std::optional<std::array<float, 3>>;

// The whole document composited (the empty buffer over 2^30 pixels).
Buffer flatten(const marblewick_doc::Document& doc);

// The whole document composited into a surface of `format`.
marblewick_raster::Surface flatten_to_surface(const marblewick_doc::Document& doc,
                                              const marblewick_color::PixelFormat& format,
                                              const Background& background);

// `rect` composited into a new surface of `format`, band by band; CMYK and
// Lab documents natively where they allow it (without a background, or over
// exact white).
marblewick_raster::Surface composite_to_surface(const marblewick_doc::Document& doc,
                                                const marblewick_geom::Rect& rect,
                                                const marblewick_color::PixelFormat& format,
                                                const Background& background);

// The document scaled down (never up) so its longer side is at most
// `max_side`; very large documents are rendered from a proxy when it is
// faithful.
Buffer thumbnail_buffer(const marblewick_doc::Document& doc, std::uint32_t max_side);
Rgba8Image thumbnail(const marblewick_doc::Document& doc, std::uint32_t max_side);

}  // namespace marblewick_compose
