#pragma once
// The effect maps of one layer over one frame: its coverage, the strength
// maps of its shadows, glows, satins and bevels, the distance fields of its
// strokes and the frames of its gradient strokes. Built once per layer and
// frame, then shared read-only between band workers and cache entries.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "libs/color/color.hpp"
#include "libs/compose/effects/map.hpp"
#include "libs/doc/effects/contour.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_doc {
struct Layer;
}
namespace marblewick_doc::pattern {
struct Pattern;
}
namespace marblewick_doc::effects {
struct StrokeFx;
}

namespace marblewick_compose::pattern {
class PreparedPatterns;
}

namespace marblewick_compose::effects {

// Where a bevel paints, one byte per enabled effect.
enum class BevelMode : std::uint8_t {
  Inside = 0,  // InnerBevel, StrokeEmboss, and every effect that is not a bevel
  Outside = 1,  // OuterBevel
  Both = 2,     // Emboss, PillowEmboss
};

// The gradient frame of gradient-painted strokes of one outer width.
struct OutlineFrame {
  float distance = 0.0f;  // the stroke's outer width
  marblewick_geom::Rect rect;
};

struct FxMaps {
  Map shape;  // the layer's coverage over `frame`, 0..1
  // One entry per enabled effect in the layer's order: one map for shadows,
  // glows and satin, two (highlight, shadow) for a bevel, none otherwise.
  std::vector<std::vector<Map>> maps;
  std::vector<BevelMode> bevel_modes;  // one per enabled effect
  std::vector<OutlineFrame> stroke_frames;  // one per distinct outer width
  std::optional<std::vector<float>> inside;
  std::optional<std::vector<float>> outside_chamfer;
  std::optional<std::vector<float>> outside;
  std::optional<std::vector<float>> local_outside_chamfer;
  std::optional<std::vector<float>> local_outside;
  marblewick_geom::Rect frame;  // the document rectangle every map covers
  bool outline = false;  // a plainly filled shape layer

  // `source` (laid out over `frame`) over `rect`; positions outside `frame`
  // read `outside`.
  std::vector<float> crop_vec(std::span<const float> source, const marblewick_geom::Rect& rect,
                              float outside) const;

  // The bytes the maps hold as the effect cache counts them: 4 × the shape's
  // values × (1 + every map of every effect + every field present).
  std::uint64_t map_bytes() const;
};

// What the effect paints are laid out against: the document's patterns in
// its display mode, the frame, and the effect origin (the layer style's
// reference point, else the top-left of the layer's frame).
struct PaintContext {
  std::span<const marblewick_doc::pattern::Pattern> patterns;
  marblewick_color::ColorMode mode = marblewick_color::ColorMode::Rgb;
  marblewick_geom::Rect frame;
  double origin_x = 0.0;
  double origin_y = 0.0;
};

// The part of a stroke effect lying outside the layer's edge: its size for
// Outside, half of it for Center, 0 for Inside. Strokes of one outer width
// share a distance field class and a gradient frame.
float stroke_outer_width(const marblewick_doc::effects::StrokeFx& stroke);

// The maps of `layer` from its coverage over `frame` (width × height values,
// consumed).
FxMaps build_maps_prepared(const marblewick_doc::Layer& layer, std::vector<float> coverage,
                           const marblewick_geom::Rect& frame,
                           const marblewick_doc::effects::GlobalLight& light,
                           const PaintContext& paint, pattern::PreparedPatterns& patterns);

// build_maps_prepared with a fresh pattern set of the context's patterns.
FxMaps build_maps(const marblewick_doc::Layer& layer, std::vector<float> coverage,
                  const marblewick_geom::Rect& frame,
                  const marblewick_doc::effects::GlobalLight& light, const PaintContext& paint);

}  // namespace marblewick_compose::effects
