#include "libs/ops/document.hpp"

namespace marblewick_ops {

void DocumentSurfaces::for_each_tile(TileVisit visit) const {
  for_each_surface([&](const marblewick_raster::Surface& surface) {
    for (const auto& [pos, tile] : surface.tiles()) visit(tile);
  });
}

}  // namespace marblewick_ops
