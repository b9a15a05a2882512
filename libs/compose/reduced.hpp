#pragma once
// A document region composited onto a smaller pixel grid: every output pixel
// is the alpha-weighted box average of the full-resolution composite over
// its cell of source pixels. The composite is rendered a band (or a tile) at
// a time, never whole; where every contributing surface is flat over a
// storage tile, the tile is computed from one rendered pixel.

#include <cstdint>
#include <optional>

#include "libs/compose/buffer.hpp"

namespace marblewick_doc {
struct Document;
}

namespace marblewick_compose {

// `source` reduced to w × h (each side clamped to 1..the source's, so the
// output is never larger than the source). With `damage` (document
// coordinates) only the output pixels whose cells meet it are rendered; the
// buffer's rectangle gives their place in output coordinates.
Buffer render_reduced_in_bands(const marblewick_doc::Document& doc,
                               const marblewick_geom::Rect& source, std::uint32_t w,
                               std::uint32_t h, const std::optional<marblewick_geom::Rect>& damage);

// render_reduced_in_bands over the whole document.
Buffer render_reduced_damage(const marblewick_doc::Document& doc, std::uint32_t w, std::uint32_t h,
                             const marblewick_geom::Rect& damage);

}  // namespace marblewick_compose
