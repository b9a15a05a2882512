#pragma once
// A tiny document for the history and accounting tests: an id, the layer
// ids of its root list (bottom first) and its surfaces in walk order. Its
// tiles are 8-bit grey, 65,536 bytes each.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "libs/color/color.hpp"
#include "libs/ops/document.hpp"
#include "libs/ops/tiles.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_ops::ops_testing {

using marblewick_geom::TileCoord;
using marblewick_raster::Surface;

inline constexpr std::uint64_t kTile = 256 * 256;  // bytes of one grey 8-bit tile

struct TestDocument {
  std::uint64_t id = 1;
  std::vector<std::uint64_t> layers;
  std::vector<Surface> surfaces;
};

using DocPtr = std::shared_ptr<const TestDocument>;

inline Surface grey_surface() {
  return Surface::new_({marblewick_color::ColorMode::Grayscale, marblewick_color::SampleType::U8,
                        false});
}

// Writes `value` into the first pixel of the tile at `pos` (creating or
// un-sharing it).
inline void paint(Surface& surface, TileCoord pos, std::uint8_t value) {
  auto lease = surface.tile_mut(pos).bytes_mut();
  lease.bytes()[0] = std::byte{value};
}

// A copy of `doc` (sharing every tile) with the tile at `pos` of surface
// `index` written: the next version after a one-tile edit.
inline DocPtr edited(const TestDocument& doc, std::size_t index, TileCoord pos,
                     std::uint8_t value) {
  auto next = std::make_shared<TestDocument>(doc);
  paint(next->surfaces.at(index), pos, value);
  return next;
}

inline std::uint64_t serial_at(const TestDocument& doc, std::size_t index, TileCoord pos) {
  return doc.surfaces.at(index).tile(pos)->serial();
}

// serial -> count of the counted tiles, for comparing counts.
inline std::map<std::uint64_t, std::uint64_t> counts_of(const tiles::Tiles& counts) {
  std::map<std::uint64_t, std::uint64_t> out;
  for (const auto& [serial, use] : counts.uses()) {
    out[serial] = static_cast<std::uint64_t>(use.count);
  }
  return out;
}

}  // namespace marblewick_ops::ops_testing

template <>
struct marblewick_ops::DocumentTraits<marblewick_ops::ops_testing::TestDocument> {
  using Doc = marblewick_ops::ops_testing::TestDocument;
  using LayerId = std::uint64_t;

  static void visit_surfaces(const Doc& doc, SurfaceVisit visit) {
    for (const auto& surface : doc.surfaces) visit(surface);
  }
  static std::uint64_t id(const Doc& doc) { return doc.id; }
  static bool has_layer(const Doc& doc, const LayerId& layer) {
    return std::ranges::find(doc.layers, layer) != doc.layers.end();
  }
  static std::optional<LayerId> top_layer(const Doc& doc) {
    if (doc.layers.empty()) return std::nullopt;
    return doc.layers.back();
  }
};
