#pragma once
// What the undo history and the tile accounting need of a document type,
// and the one walk over a document's tiles that every figure uses.
//
// A document type takes part by specialising DocumentTraits:
//
//   template <> struct marblewick_ops::DocumentTraits<MyDocument> {
//     using LayerId = ...;                                  // equality comparable
//     static void visit_surfaces(const MyDocument&, SurfaceVisit);
//     static DocIdType id(const MyDocument&);               // equality comparable
//     static bool has_layer(const MyDocument&, const LayerId&);
//     static std::optional<LayerId> top_layer(const MyDocument&);
//   };
//
// visit_surfaces gives every surface that holds the document's pixels, in
// this order (the order of every walk, count and check of this library):
//   1. each layer of the layer tree, root list bottom first, each group
//      before its contents; per layer: its content pixels (a raster layer's
//      surface, the cached rendering of a text, shape or smart-object layer
//      when it has one), its pixel mask, its fill cache, a smart object's
//      smart-filter mask, then its video frames followed by the original
//      frames when it keeps them;
//   2. the alpha channels, then the quick-mask channel;
//   3. the patterns;
//   4. the selection.
// Only visit_surfaces is needed for accounting (SurfaceDocument); the history
// itself needs the rest (HistoryDocument).

#include <concepts>
#include <cstdint>
#include <optional>

#include "libs/base/function_ref.hpp"
#include "libs/raster/shared_tile.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_ops {

using SurfaceVisit = marblewick_base::FunctionRef<void(const marblewick_raster::Surface&)>;
using TileVisit = marblewick_base::FunctionRef<void(const marblewick_raster::SharedTile&)>;

template <class Doc>
struct DocumentTraits;

template <class Doc>
concept SurfaceDocument = requires(const Doc& doc, SurfaceVisit visit) {
  DocumentTraits<Doc>::visit_surfaces(doc, visit);
};

template <class Doc>
concept HistoryDocument =
    SurfaceDocument<Doc> &&
    requires(const Doc& doc, const typename DocumentTraits<Doc>::LayerId& layer) {
      requires std::equality_comparable<typename DocumentTraits<Doc>::LayerId>;
      { DocumentTraits<Doc>::id(doc) } -> std::equality_comparable;
      { DocumentTraits<Doc>::has_layer(doc, layer) } -> std::convertible_to<bool>;
      {
        DocumentTraits<Doc>::top_layer(doc)
      } -> std::same_as<std::optional<typename DocumentTraits<Doc>::LayerId>>;
    };

// One document seen as its surfaces: a borrowed view (two words) that lets
// the accounting be plain functions instead of templates. It refers to the
// document, so pass it down a call; never keep it.
class DocumentSurfaces {
 public:
  template <SurfaceDocument Doc>
  DocumentSurfaces(const Doc& doc) noexcept  // NOLINT: implicit by design
      : doc_(&doc), walk_(&walk<Doc>) {}

  void for_each_surface(SurfaceVisit visit) const { walk_(doc_, visit); }
  // Every stored tile of every surface in the walk order; within a surface
  // by grid position (column, then row). A tile held in two places is
  // visited twice.
  void for_each_tile(TileVisit visit) const;

 private:
  template <class Doc>
  static void walk(const void* doc, SurfaceVisit visit) {
    DocumentTraits<Doc>::visit_surfaces(*static_cast<const Doc*>(doc), visit);
  }

  const void* doc_;
  void (*walk_)(const void*, SurfaceVisit);
};

}  // namespace marblewick_ops
