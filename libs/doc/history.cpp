#include "libs/doc/history_traits.hpp"
#include "libs/doc/layer_walk.hpp"
#include "libs/ops/history_impl.hpp"

void marblewick_ops::DocumentTraits<marblewick_doc::Document>::visit_surfaces(
    const marblewick_doc::Document& doc, SurfaceVisit visit) {
  using namespace marblewick_doc;
  layer_walk::preorder(doc.layers, [&](const IndexPath&, const Layer& layer) {
    if (const marblewick_raster::Surface* pixels = layer.surface()) visit(*pixels);
    if (layer.mask) visit(layer.mask->surface);
    if (layer.fill_cache) visit(layer.fill_cache->surface);
    if (const auto* smart = std::get_if<SmartObject>(&layer.content); smart && smart->filter_mask)
      visit(smart->filter_mask->surface);
    if (layer.video) {
      for (const auto& frame : layer.video->frames) visit(frame);
      if (layer.video->original_frames) {
        for (const auto& frame : *layer.video->original_frames) visit(frame);
      }
    }
    return false;
  });
  for (const AlphaChannel& channel : doc.channels) visit(channel.surface);
  if (doc.quick_mask) visit(doc.quick_mask->surface);
  for (const pattern::Pattern& pattern : doc.patterns) visit(pattern.surface);
  if (doc.selection) visit(*doc.selection);
}

template class marblewick_ops::History<marblewick_doc::Document>;
