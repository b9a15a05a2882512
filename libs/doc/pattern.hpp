#pragma once
// The document's patterns: the tiles that pattern fills, pattern paints of
// layer effects, the pattern stamp and the bitmap conversion's custom pattern
// draw with. Users never hold a pattern: they keep its id and name and look
// it up in the document's list with find() each time they need it.

#include "libs/raster/surface.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace marblewick_doc::pattern {

struct Pattern {
  // What references name. new_() derives it from the content; other
  // producers (file readers, preset libraries) set their own.
  std::string id;
  // As stored: it may end in NUL characters and may have the keyed form
  // "$$$/key=Shown"; show it through display_name().
  std::string name;
  // The tile is the rectangle (0, 0) to (width, height) of `surface`, whose
  // pixel format is the pattern's.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Copies share its tiles.
  marblewick_raster::Surface surface;

  // Field by field, the surfaces by their pixels (a stored tile that holds
  // only default pixels equals no tile).
  friend bool operator==(const Pattern& a, const Pattern& b);

  // A pattern whose id is derived from the name, the size, the samples of
  // the tile rectangle and the pixel format: the same content always gives
  // the same 36-character id ("8-4-4-4-12" lower-case hex groups). The
  // surface is kept whole.
  static Pattern new_(std::string name, marblewick_raster::Surface surface, std::uint32_t width,
                      std::uint32_t height);
};

// The part of `name` to show: trailing NULs dropped (blanks stay), then, for
// the keyed form "$$$/...=Shown", what follows the first '=' after "$$$/".
std::string_view display_name(std::string_view name);

// The first pattern of `patterns` (list order) whose id is `id` (unless `id`
// is empty); else, for a non-empty `name`, the first whose name is exactly
// `name`, else the first whose display name equals name's display name with
// ASCII letters compared case-insensitively; else none. The pointer is into
// `patterns`.
const Pattern* find(std::span<const Pattern> patterns, std::string_view id, std::string_view name);

}  // namespace marblewick_doc::pattern
