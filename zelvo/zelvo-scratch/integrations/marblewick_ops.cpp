#include "zelvo/zelvo-scratch/integrations/marblewick_ops.hpp"

#include "zelvo/zelvo-scratch/src/manager.hpp"

namespace marblewick_ops::zv_scratch {

using marblewick_raster::SharedTile;

namespace {

// Blocks only undo history holds; the manager pages them out first.
constexpr std::uint8_t kHistoryOnlyClass = 0;

}  // namespace

bool manager_active() {
  return zelvo_scratch::Manager::global()->active.load(std::memory_order_acquire);
}

void tile_ids(DocumentSurfaces doc, IdentitySet& ids) {
  doc.for_each_tile([&](const SharedTile& tile) { ids.insert(tile.serial()); });
}

bool verify(DocumentSurfaces target, DocumentSurfaces current) {
  if (!zelvo_scratch::Manager::global()->paged.load(std::memory_order_acquire)) return true;
  IdentitySet held;
  tile_ids(current, held);
  bool ok = true;
  target.for_each_tile([&](const SharedTile& tile) {
    if (!ok || held.contains(tile.serial())) return;
    // The block reports its own failure to the manager.
    ok = tile->block().verify().has_value();
  });
  return ok;
}

void mark_history_only(const tiles::Tiles& counts, const IdentitySet& in_use) {
  for (const auto& [serial, use] : counts.uses()) {
    if (in_use.contains(serial)) continue;
    if (const auto tile = use.tile.lock()) (*tile)->block().set_paging_class(kHistoryOnlyClass);
  }
}

}  // namespace marblewick_ops::zv_scratch
