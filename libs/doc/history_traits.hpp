#pragma once
// The document as the undo history and the tile accounting see it. The
// history for Document is instantiated once, in history.cpp; include this
// header (not history_impl.hpp) to use it.

#include "libs/doc/document.hpp"
#include "libs/ops/document.hpp"
#include "libs/ops/history.hpp"

#include <optional>

template <>
struct marblewick_ops::DocumentTraits<marblewick_doc::Document> {
  using LayerId = marblewick_doc::LayerId;

  // Layers in walk order (per layer: content pixels, mask, fill cache, smart
  // filter mask, video frames, original frames), then the alpha channels,
  // the quick mask, the patterns and the selection.
  static void visit_surfaces(const marblewick_doc::Document& doc, SurfaceVisit visit);
  static marblewick_doc::DocId id(const marblewick_doc::Document& doc) { return doc.id; }
  static bool has_layer(const marblewick_doc::Document& doc, const LayerId& layer) {
    return doc.layer(layer) != nullptr;
  }
  // The top of the root list.
  static std::optional<LayerId> top_layer(const marblewick_doc::Document& doc) {
    if (doc.layers.empty()) return std::nullopt;
    return doc.layers.back().id;
  }
};

extern template class marblewick_ops::History<marblewick_doc::Document>;
