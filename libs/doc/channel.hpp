#pragma once
// A document's alpha and spot-colour channels.

#include "libs/color/color.hpp"
#include "libs/raster/surface.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marblewick_doc {

// What the painted areas of an alpha channel stand for.
enum class ColorIndicates : std::uint8_t { SelectedAreas, MaskedAreas };

constexpr std::array<std::string_view, 2> json_names(ColorIndicates) {
  return {"selectedAreas", "maskedAreas"};
}

struct AlphaChannel {
  std::string name;
  marblewick_raster::Surface surface;
  std::optional<marblewick_color::Color> color;  // shown in this colour
  float opacity = 0.5f;  // display opacity, 0 to 1
  ColorIndicates indicates = ColorIndicates::SelectedAreas;
  bool spot = false;  // a spot-colour channel rather than an alpha channel

  bool operator==(const AlphaChannel&) const = default;
};

}  // namespace marblewick_doc
