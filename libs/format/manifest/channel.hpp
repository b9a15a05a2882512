#pragma once
// A saved channel in the manifest: an alpha channel, a spot-colour channel
// or the quick mask, its pixels as a surface record.

#include "libs/base/json/fields.hpp"
#include "libs/color/color.hpp"
#include "libs/doc/channel.hpp"
#include "libs/format/manifest/surface.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace marblewick_format::manifest {

struct ChannelM {
  std::string name;
  SurfaceM surface;
  // A spot channel's ink colour and solidity (0 to 1), written as a
  // two-element array; null for other channels.
  std::optional<std::pair<marblewick_color::Color, float>> spot;
  // The overlay's colour and opacity on the canvas.
  marblewick_color::Color color = red_overlay();
  float opacity = 0.5f;
  marblewick_doc::ColorIndicates indicates = marblewick_doc::ColorIndicates::MaskedAreas;

  bool operator==(const ChannelM&) const = default;

  static constexpr marblewick_color::Color red_overlay() {
    return {marblewick_color::ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f};
  }

  static constexpr std::string_view json_name = "ChannelM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("name", &ChannelM::name),
        json::required("surface", &ChannelM::surface),
        json::optional("spot", &ChannelM::spot),
        json::with_default("color", &ChannelM::color),
        json::with_default("opacity", &ChannelM::opacity),
        json::with_default("indicates", &ChannelM::indicates),
    };
  }
};

}  // namespace marblewick_format::manifest
