#pragma once
// The pixel mask a layer may carry, and the two reads the compositor and the
// commands make of it: one pixel's value, and the values over a rectangle.
// Painting into a mask, applying or deleting it are the engine's commands;
// they change `surface` directly.
//
// Mask values run from 0 (hidden) to 1 (revealed): the first sample of a
// pixel, scaled to 0..1 by its sample type. The effective value weakens the
// stored value v by the density d: 1 - (1 - v) x d.

#include <cstdint>
#include <vector>

#include "libs/geom/rect.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_doc {

struct LayerMask {
  // The mask's pixels (a new mask is Grayscale U8 without alpha); the
  // default pixel is the value wherever no tile is stored.
  marblewick_raster::Surface surface;
  // 0 to 1: at 1 the mask works fully, at 0 not at all. Both reads take
  // 1 or more (and NaN) as 1 and a negative density as 0, so they agree
  // with each other and never leave 0..1 for stored values inside it.
  float density = 1.0f;
  float feather = 0.0f;  // feather radius of the mask's edge, in pixels
  bool enabled = true;   // a disabled mask reveals everything
  bool linked = true;    // moves together with the layer

  // No tiles and a default pixel of 1.0 (byte 255): everything revealed.
  // Density 1, feather 0, enabled and linked.
  static LayerMask reveal_all();
  // As reveal_all, with a default pixel of 0.0: everything hidden.
  static LayerMask hide_all();

  // The effective value at pixel (x, y), anywhere on the plane (negative
  // coordinates fall in negative tiles). 1.0 for a disabled mask. Touches
  // one tile under a read lease; copies and allocates nothing, so it may run
  // per pixel on many threads at once. A tile that cannot be paged back in
  // takes the scratch manager's failure path.
  float value(std::int32_t x, std::int32_t y) const;

  // Replaces `out` with the effective value of every pixel of `rect`, one
  // per pixel, row by row from the top-left (nothing for an empty
  // rectangle), reusing its storage. The rectangle is read in one region
  // read, so it must fit one buffer (read larger areas in bands).
  void values_into(const marblewick_geom::Rect& rect, std::vector<float>& out) const;

  // Structural: equal densities and feathers (as floats), flags, and
  // surfaces as Surface's own == compares them (a stored tile of default
  // pixels differs from no tile).
  bool operator==(const LayerMask&) const = default;
};

}  // namespace marblewick_doc
