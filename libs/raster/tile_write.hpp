#pragma once
// Writing region data (float samples covering a rectangle, row by row, each
// pixel `samples` floats; see surface.hpp) into tiles: one tile at a time,
// or a list of tiles on the shared pool. The surface's region writers use
// these; a tile is addressed by its grid position, since a tile does not
// know where it sits.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "libs/color/color.hpp"
#include "libs/geom/rect.hpp"
#include "libs/raster/shared_tile.hpp"
#include "libs/raster/tile.hpp"

namespace marblewick_raster {

// Encodes the part of `rect` that lies in the cell (tx, ty) into `tile`,
// under one write lease for all its rows; an empty part writes nothing.
// `data` is the region data of the whole rectangle, `width` its width in
// pixels and `samples` the floats per pixel of `sample`-typed pixels. U8 and
// U16 samples are clamped and rounded half up; F32 rows are copied as bytes.
// The caller holds `tile` exclusively (un-shared). A `data` too short for a
// row, or a tile smaller than 65,536 such pixels, is a broken contract.
void write_tile(Tile& tile, std::int32_t tx, std::int32_t ty, const marblewick_geom::Rect& rect,
                std::span<const float> data, std::size_t width, std::size_t samples,
                marblewick_color::SampleType sample);

// For every pair, on the shared pool (one tile per task): un-shares the tile
// (a tile that anyone else still holds is copied first) and write_tile()s
// the rectangle's part of it at the pair's position. Each pair belongs to
// exactly one task; the handles are replaced in place.
void convert_tiles(std::span<std::pair<marblewick_geom::TileCoord, SharedTile>> tiles,
                   const marblewick_geom::Rect& rect, std::span<const float> data,
                   std::size_t width, std::size_t samples, marblewick_color::SampleType sample);

}  // namespace marblewick_raster
