// The ink image of a Multichannel document.

#include "libs/compose/multichannel.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "libs/color/color.hpp"
#include "libs/compose/bounds.hpp"

namespace marblewick_compose::multichannel {
namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

Buffer inks(const marblewick_doc::Document& doc, const marblewick_geom::Rect& rect) {
  Buffer out = Buffer::transparent(rect);
  std::fill(out.pixels.begin(), out.pixels.end(), Pixel{1.0f, 1.0f, 1.0f, 1.0f});

  std::vector<float> samples;  // reused by every channel
  for (const marblewick_doc::AlphaChannel& channel : doc.channels) {
    const marblewick_raster::Surface& surface = channel.surface;
    // A spot channel prints its ink; any other channel is the colourless
    // ink. The overlay colour and opacity are for the screen only.
    std::array<float, 3> colour{0.0f, 0.0f, 0.0f};
    float solidity = 0.0f;
    const bool coloured = channel.spot.has_value();
    if (coloured) {
      colour = channel.spot->color.to_rgb();
      solidity = clamp01(channel.spot->solidity);
      // Mend: a channel whose default value lays ink everywhere is printed
      // even where it stores no content; only an inkless default may skip.
      const bool inkless_default = !(surface.default_pixel().at(0) > 0.0f);
      if (inkless_default && bounds::content_bounds(surface).intersect(rect).is_empty()) continue;
    }

    const std::size_t per_pixel = surface.format().samples();
    // read_samples_into leaves untiled cells unwritten when the default is
    // all zero: the storage starts zero-filled.
    samples.assign(out.pixels.size() * per_pixel, 0.0f);
    surface.read_samples_into(rect, samples);
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
      const float value = samples[i * per_pixel];
      const float h = coloured ? clamp01(value) : clamp01(1.0f - value);
      if (!(h > 0.0f)) continue;
      const float k = solidity * h;
      Pixel& p = out.pixels[i];
      for (std::size_t c = 0; c < 3; ++c) {
        p[c] = k * colour[c] + (1.0f - k) * p[c] * (h * colour[c] + 1.0f - h);
      }
    }
  }
  return out;
}

}  // namespace marblewick_compose::multichannel
