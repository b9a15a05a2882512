#pragma once
// The effect stage of a layer: over which region its effect maps are
// computed, from what shape, and how finished maps are shared: within one
// render through the context's table, and across renders and threads through
// the process-wide effect cache (FxCache), evicted oldest first against
// FX_CACHE_BUDGET.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "libs/geom/rect.hpp"

namespace marblewick_doc {
struct Document;
struct Layer;
}  // namespace marblewick_doc

namespace marblewick_compose {

struct Ctx;
namespace effects {
struct FxMaps;
}

namespace effect_maps {

// True when MARBLEWICK_FX_NOCACHE is in the environment (any value, even
// empty; read once): maps are then built for every request and nothing is
// stored.
bool NO_CACHE();

// The layer's shared maps for a composite of `rect`. Never fails: a region
// whose maps would need more than 2^30 floats becomes empty, so the effects
// draw nothing.
std::shared_ptr<const effects::FxMaps> effect_maps(const marblewick_doc::Layer& layer,
                                                   const marblewick_geom::Rect& rect,
                                                   const Ctx& ctx);

}  // namespace effect_maps

// The shape the layer's effects are computed from over `region`: one value
// 0..1 per pixel, row by row.
std::vector<float> effect_shape(const marblewick_doc::Layer& layer,
                                const marblewick_geom::Rect& region, const Ctx& ctx);

// effect_shape for a layer of a document outside any render.
std::vector<float> layer_shape(const marblewick_doc::Document& doc,
                               const marblewick_doc::Layer& layer,
                               const marblewick_geom::Rect& rect);

// Appends, bottom first, the layers whose effects must be prepared to
// composite `rect`, each as its effects see it. Callers start at depth 0.
void effect_layers(std::span<const marblewick_doc::Layer> layers,
                   const marblewick_geom::Rect& rect, std::size_t depth,
                   std::vector<marblewick_doc::Layer>& out);

// The bytes the process-wide effect cache holds.
std::uint64_t effect_cache_bytes();

// Empties the process-wide effect cache; gives the bytes it held. Maps still
// held by renders stay valid for them.
std::uint64_t purge_effect_cache();

}  // namespace marblewick_compose
