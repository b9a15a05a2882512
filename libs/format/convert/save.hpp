#pragma once
// A document into manifest records. Values are copied; every tile and every
// byte buffer goes to the sink, and the record keeps the content hash the
// sink gives back, so no pixel and no large datum enters the records. None
// of this fails: the one refusal on the way, group nesting past the limit,
// is checked before anything is converted.

#include "libs/doc/comps.hpp"
#include "libs/doc/document.hpp"
#include "libs/doc/layer.hpp"
#include "libs/format/convert/sink.hpp"
#include "libs/format/lib.hpp"
#include "libs/format/manifest/document.hpp"
#include "libs/raster/surface.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace marblewick_format::convert {

// Lowercase hexadecimal, two digits per byte, high nibble first.
std::string hex(std::span<const std::uint8_t> bytes);

// The pixel format, the default pixel's bytes in hex, and one reference per
// stored tile in column-then-row order, each tile handed to the sink.
manifest::SurfaceM surface_m(const marblewick_raster::Surface& surface, Sink& sink);

// A layer with its whole subtree: the content first, then the layer's own
// parts. Raw PSD data goes to the sink only when not empty.
manifest::LayerM layer_m(const marblewick_doc::Layer& layer, Sink& sink);

// A comp; each recorded style's raw PSD data goes to the sink.
manifest::LayerCompM comp_m(const marblewick_doc::comps::LayerComp& comp, Sink& sink);

// A saved channel or the quick mask, every setting unchanged.
manifest::ChannelM channel_m(const marblewick_doc::AlphaChannel& channel, Sink& sink);

// The document record. Run check_nesting::check first.
manifest::DocM document_m(const marblewick_doc::Document& document, Sink& sink);

namespace check_nesting {

// Whether `layer`, standing at `depth` (0 at the top level), holds a layer
// deeper than 100: a group at depth d with at least one child when d + 1
// passes 100, else any child's answer at d + 1, in stored order.
bool too_deep_at(const marblewick_doc::Layer& layer, std::size_t depth);

// Every top-level layer tested in order: LimitExceeded "layer groups nested
// deeper than 100" at the first hit.
std::expected<void, FormatError> check(const marblewick_doc::Document& document);

}  // namespace check_nesting

}  // namespace marblewick_format::convert
