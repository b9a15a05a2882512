#pragma once
// Proxy documents: a copy of a document whose pixel data is reduced by an
// integer factor, so previews composite it quickly at the reduced size. Only
// pixels and the placement of smart objects and artboards are scaled; vector
// geometry and effect parameters keep their full-resolution values, so a
// preview that must look like the document tests proxy_faithful first.

#include <cstdint>

namespace marblewick_doc {
struct Document;
struct Layer;
}  // namespace marblewick_doc
namespace marblewick_raster {
class Surface;
}

namespace marblewick_compose::proxy {

// The document reduced by `factor` (an unchanged copy below 2). Surfaces that
// are not reduced share tiles with the source.
marblewick_doc::Document proxy_document(const marblewick_doc::Document& doc, std::uint32_t factor);

// Reduces one layer in place (a group with its children).
void shrink_layer(marblewick_doc::Layer& layer, std::uint32_t factor);

// The surface point-sampled by `factor` (capped at 2^20): destination pixel
// (X, Y) is source pixel (X·f, Y·f), byte for byte.
marblewick_raster::Surface downsample(const marblewick_raster::Surface& surface, std::uint32_t factor);

// Whether a proxy renders like the document: false when a visible layer has
// live effects, or an enabled vector mask whose path has a knot.
bool proxy_faithful(const marblewick_doc::Document& doc);

}  // namespace marblewick_compose::proxy
