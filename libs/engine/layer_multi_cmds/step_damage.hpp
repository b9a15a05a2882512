#pragma once
// What an edit changed, worked out from the layers of two document
// versions rather than from pixels: whether document-level properties or
// only the selection differ, and the canvas area to redraw.

#include "libs/doc/document.hpp"
#include "libs/geom/rect.hpp"

#include <optional>
#include <span>

namespace marblewick_engine::layer_multi_cmds {

// Width, height, resolution, mode, depth, profile, alpha channels, global
// light, quick mask, patterns, colour table and duotone all equal.
bool doc_pixels_equal(const marblewick_doc::Document& a, const marblewick_doc::Document& b);

// The two versions differ at most in their selection.
bool selection_only_change(const marblewick_doc::Document& a, const marblewick_doc::Document& b);

// Whether the layer at `index` cannot change the composite.
bool inert_at(std::span<const marblewick_doc::Layer> list, std::size_t index);

// Whether two versions of a layer composite the same.
bool layer_pixels_equal(const marblewick_doc::Layer& a, const marblewick_doc::Layer& b);

namespace one_sided_bounds {
// Whether the layer (and every child of a group, to 256 levels) keeps its
// effect inside its own bounds: no blend-if range, no excluded channels.
bool contained(const marblewick_doc::Layer& layer);
}  // namespace one_sided_bounds

// The area two versions differ in; none when it cannot be bounded (redraw
// everything).
std::optional<marblewick_geom::Rect> step_damage(const marblewick_doc::Document& before,
                                                 const marblewick_doc::Document& after);

namespace step_damage_walk {
// One level of the walk over two layer lists (the group at `path`);
// false when the change cannot be bounded, else `rect` is widened.
bool walk(std::span<const marblewick_doc::Layer> before, std::span<const marblewick_doc::Layer> after,
          const marblewick_doc::IndexPath& path, const marblewick_doc::Document& before_doc,
          const marblewick_doc::Document& after_doc, marblewick_geom::Rect& rect);
}  // namespace step_damage_walk

}  // namespace marblewick_engine::layer_multi_cmds
