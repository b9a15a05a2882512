#pragma once
// Blend-if ranges and channel restriction: two blending options that take
// part of a layer's composited result back toward the backdrop. Both apply on
// the RGB compositing path of Grayscale, RGB and Duotone documents only.
//
// Blend-if ranges are 8-bit levels (see libs/doc/blend_if.hpp); colour values
// are compared with them as levels 0..255.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "libs/base/parallel.hpp"
#include "libs/color/color.hpp"
#include "libs/compose/buffer.hpp"
#include "libs/compose/layer_steps.hpp"
#include "libs/doc/blend_if.hpp"

namespace marblewick_doc {
struct Layer;
}

namespace marblewick_compose {

struct Ctx;

// Red, green and blue weights, each 1 (the channel blends) or 0 (it keeps the
// backdrop).
using ChannelWeights = std::array<float, 3>;

// Group layers whose own content is being rendered for a blend-if test on
// this thread; deeper than two, groups test their composited pixels instead.
marblewick_base::ContextSlot<int>& BLEND_IF_GROUPS();

// True when `mode` is Grayscale, RGB or Duotone and some entry of the layer's
// ranges is not neutral.
bool blend_if_active(const marblewick_doc::Layer& layer, marblewick_color::ColorMode mode);

// The weights of the layer's excluded channels: none when it excludes none or
// every weight comes out 1, and for every mode but Grayscale, Duotone (bit 0
// excludes all three) and RGB (bit k excludes channel k).
std::optional<ChannelWeights> channel_weights(const marblewick_doc::Layer& layer,
                                              marblewick_color::ColorMode mode);

// Channel restriction: each colour of dst[i] becomes backdrop + (dst −
// backdrop) × weight, on straight colours; alpha is kept. Up to the shorter
// of the two spans.
void restrict_channels(std::span<Pixel> dst, std::span<const Pixel> backdrop,
                       const ChannelWeights& weights);

// A colour channel as a tonal level: clamped to 0..1 (NaN 0), times 255, and
// snapped to the nearest whole level when within 0.0001 of it.
float tonal_level(float c);

// The weight of one range at level v: the black ramp times the white ramp.
float range_weight(const marblewick_doc::blend_if::BlendRange& range, float v);

// The blend-if weight of one pixel, 0..1: this layer's side first (`own`,
// none when the layer's pixel takes no part), then the underlying side
// (`under`, likewise). Stops at the first side whose weight is 0.
float blend_if_weight(const marblewick_doc::blend_if::BlendIf& ranges,
                      marblewick_color::ColorMode mode, const Pixel* own, const Pixel* under);

// Mixes `dst` (the composited pixels) back toward `backdrop` by each pixel's
// blend-if weight. `own` holds the layer's own pixels over the same rectangle
// (a pixel takes part where its alpha is above 0); without it the composited
// pixel stands for the layer's own, whatever its alpha. A backdrop pixel takes
// part where its alpha is above 0. Up to the shorter of dst and backdrop.
void mix_blend_if(const marblewick_doc::blend_if::BlendIf& ranges,
                  marblewick_color::ColorMode mode, std::optional<std::span<const Pixel>> own,
                  std::span<const Pixel> backdrop, std::span<Pixel> dst);

// The blend-if step of one layer: renders the layer's own pixels over dst's
// rectangle with `render_content` (not for an adjustment layer, nor for a
// group once BLEND_IF_GROUPS is 2 or more; a group's render runs with the
// counter one higher), then mix_blend_if. `backdrop` shares dst's rectangle.
void apply_blend_if(const marblewick_doc::Layer& layer, marblewick_color::ColorMode mode,
                    const Buffer& backdrop, Buffer& dst, ContentRenderer render_content);

// The same in a render: the context's colour mode and its render_content.
void apply_blend_if(const marblewick_doc::Layer& layer, const Buffer& backdrop, Buffer& dst,
                    const Ctx& ctx);

}  // namespace marblewick_compose
