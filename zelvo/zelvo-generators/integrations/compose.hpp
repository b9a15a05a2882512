#pragma once
// Generator fill layers for the compositor: validates the parameters, cuts a
// requested area into tiles the generator library accepts, stitches them
// into pixels or a surface, honours a cancel flag between tiles, and turns
// every failure into one line of text.
//
// The tile renderer itself is reached through a hook table: until the
// generator renderer is installed, every tile request fails as invalid
// parameters, so generator layers composite as transparent.

#include "libs/color/color.hpp"
#include "libs/geom/rect.hpp"
#include "libs/raster/surface.hpp"
#include "zelvo/zelvo-generators/generators.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace marblewick_compose {
struct Buffer;
}

namespace marblewick_compose::generator {

// Straight sRGB RGBA, row by row over a rectangle.
using Pixels = std::vector<std::array<float, 4>>;

// Renders one tile of the generator image defined over `bounds`: the tile's
// pixels or why it failed. Reads `cancel` while it works, never writes it.
using RenderTileFn = std::expected<Pixels, zelvo_generators::RenderError> (*)(
    const zelvo_generators::Parameters& params, const marblewick_geom::Rect& bounds,
    const marblewick_geom::Rect& tile, const std::atomic<bool>& cancel);

// The frozen hook table, in this order. An empty hook does nothing: a tile
// request then fails with invalid parameters ("... not built yet").
struct Hooks {
  RenderTileFn render_tile = nullptr;
};

// Installs `hooks` for the whole process and returns the table it replaced.
// Install at start-up, before any render; tests restore what they replaced.
Hooks install_hooks(const Hooks& hooks);
// The table now installed.
Hooks installed_hooks();

// Tiles of at most TILE_SIDE × TILE_SIDE, walked from the area's top-left
// corner row of tiles by row of tiles.
inline constexpr std::int32_t TILE_SIDE = 256;
// What the library renders in one call: sides up to 16384 pixels and at
// most 16,777,216 pixels.
inline constexpr std::int64_t MAX_CALL_SIDE = 16384;
inline constexpr std::uint64_t MAX_CALL_PIXELS = 16'777'216;

// The generator image over `rect` (pixels outside `bounds` transparent), or
// the text of the first failure: validate's message as it is, "generator
// rendering cancelled" for a flag set before the call, the tile renderer's
// error message, "not enough memory for generator region".
std::expected<Pixels, std::string> render_cancel(const zelvo_generators::Parameters& params,
                                                 const marblewick_geom::Rect& bounds,
                                                 const marblewick_geom::Rect& rect,
                                                 const std::atomic<bool>& cancel);

// render_cancel without cancelling; any failure gives a transparent buffer
// over `rect`, so an invalid generator layer shows as transparent.
Buffer render(const zelvo_generators::Parameters& params, const marblewick_geom::Rect& bounds,
              const marblewick_geom::Rect& rect);

// The generator image over `bounds` in a new surface of `format` (default
// pixel all zeros, pruned), or the text of the first failure; a failed or
// cancelled render drops the surface.
std::expected<marblewick_raster::Surface, std::string> surface(
    const zelvo_generators::Parameters& params, const marblewick_geom::Rect& bounds,
    const marblewick_color::PixelFormat& format, const std::atomic<bool>& cancel);

}  // namespace marblewick_compose::generator
