#pragma once
// Keeping a document's layer target consistent with the document: no ids
// of layers that are gone, no duplicates, the active layer selected and the
// anchor among the selected.

#include "libs/engine/session.hpp"

#include <optional>
#include <string>

namespace marblewick_engine {

// Repairs `selected` and `anchor` against the active layer and the
// document's layers.
void fix_selection(DocState& state);

// Installs a history state's layer target as far as the document allows,
// then repairs the target and the channel view.
void restore_target(DocState& state, marblewick_ops::HistoryTarget<Document> target);

// The active layer of the active document, or "no document open" / "no
// active layer".
std::expected<LayerId, std::string> active_layer_of(const Session& session);

namespace jobs {
LayerSelection selection_of(const DocState& state);
// Overwrites the target with the captured one and repairs the channel
// view; no checks, no revision change.
void set_selection(const LayerSelection& selection, DocState& state);
}  // namespace jobs

}  // namespace marblewick_engine
