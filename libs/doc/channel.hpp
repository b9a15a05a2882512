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

// What the coloured overlay of a channel marks on the canvas.
enum class ColorIndicates : std::uint8_t { MaskedAreas, SelectedAreas };

constexpr std::array<std::string_view, 2> json_names(ColorIndicates) {
  return {"maskedAreas", "selectedAreas"};
}

// The ink a spot-colour channel prints with.
struct SpotInk {
  marblewick_color::Color color;
  float solidity = 1.0f;  // 0 to 1

  bool operator==(const SpotInk&) const = default;
};

struct AlphaChannel {
  std::string name;
  marblewick_raster::Surface surface;
  // Present for a spot-colour channel; an alpha channel has none.
  std::optional<SpotInk> spot;
  // The overlay that shows the channel on the canvas: display only, never
  // printed.
  marblewick_color::Color color{marblewick_color::ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f};
  float opacity = 0.5f;  // 0 to 1
  ColorIndicates indicates = ColorIndicates::MaskedAreas;

  bool operator==(const AlphaChannel&) const = default;
};

}  // namespace marblewick_doc
