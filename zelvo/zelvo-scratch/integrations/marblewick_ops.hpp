#pragma once
// Where the undo history meets the scratch manager (built into
// marblewick_ops): the manager's two flags that history reads, the tile
// identities of documents, the read-back check of a version before undo or
// redo installs it, and the paging class of blocks only history holds.

#include "libs/ops/document.hpp"
#include "libs/ops/tile_bytes.hpp"
#include "libs/ops/tiles.hpp"

namespace marblewick_ops::zv_scratch {

// Whether the process-wide scratch manager (created on first use) has a
// configuration applied: history then trims by step count, not by bytes.
bool manager_active();

// Adds the identity of every tile of the document to `ids`.
void tile_ids(DocumentSurfaces doc, IdentitySet& ids);

// Whether every tile that `target` would newly bring into use can be read
// back: true at once while no block has ever left plain memory; otherwise
// each of target's tiles that `current` does not hold has its block
// verified (read back and checked, nothing changed), in walk order,
// stopping at the first failure. The failure's message goes to the scratch
// manager (take_error), not to the caller.
bool verify(DocumentSurfaces target, DocumentSurfaces current);

// Gives paging class 0 (paged out first) to the block of every counted tile
// that still exists and is not in `in_use`.
void mark_history_only(const tiles::Tiles& counts, const IdentitySet& in_use);

}  // namespace marblewick_ops::zv_scratch
