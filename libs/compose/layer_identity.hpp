#pragma once
// Fingerprints of surfaces and layers that stand for their pixels and
// settings without reading a pixel. They rest on copy-on-write tiles: a
// written tile is always a new shared tile with a new serial, so equal tile
// serials at equal positions mean equal pixels.
//
// A fingerprint names tiles by serial only; a caller that keeps one beyond
// the life of the surface keeps the tiles alive through the visitor (the
// effect cache does), so that the pixels under a serial it counts stay.
// Fingerprints never leave the process.

#include <cstdint>

#include "libs/base/function_ref.hpp"
#include "libs/base/siphash.hpp"
#include "libs/doc/layer.hpp"
#include "libs/raster/shared_tile.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose::layer_identity {

// Called once for every stored tile that enters a fingerprint, before the
// tile's share is added.
using TileVisitor = marblewick_base::FunctionRef<void(const marblewick_raster::SharedTile&)>;

// The visitor of callers that need the key alone.
inline void ignore_tiles(const marblewick_raster::SharedTile&) noexcept {}

// SipHash-1-3 over the colour mode's and sample type's indices (8 bytes
// each), the alpha flag (1 byte), every default-pixel sample as a 32-bit
// float, and a wrapping sum over the stored tiles of their serials mixed
// with their positions (8 bytes). Surfaces sharing every tile at the same
// positions with the same format and default pixel fingerprint equal; a
// written, added, removed or moved tile, another default pixel or format
// changes the fingerprint.
std::uint64_t surface_fp(const marblewick_raster::Surface& surface,
                         TileVisitor visit = ignore_tiles);

// Writes the layer's identity stream into `hasher`: its id, fill opacity,
// content (pixels by fingerprint, a group's children with their visibility,
// opacity, clipping and blend mode, the parameters of adjustments and
// fills), pixel and vector masks, layer style, advanced blending and
// blend-if ranges, ending with the byte 0xFE. The layer's own opacity, blend
// mode, visibility and clipping are not part of it (its group's stream holds
// them). `visit` gets every tile of every fingerprinted surface.
void layer_identity(const marblewick_doc::Layer& layer, marblewick_base::SipHasher13& hasher,
                    TileVisitor visit = ignore_tiles);

}  // namespace marblewick_compose::layer_identity
