#include "libs/compose/blend_if.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "libs/doc/layer.hpp"

namespace marblewick_compose {

namespace {

using marblewick_color::ColorMode;
using marblewick_doc::blend_if::BlendIf;
using marblewick_doc::blend_if::BlendRange;

bool blend_if_mode(ColorMode mode) {
  return mode == ColorMode::Grayscale || mode == ColorMode::Rgb || mode == ColorMode::Duotone;
}

// One side's weight (0 this layer, 1 the underlying): the product of its
// entries' range weights, each at its channel's level; entries beyond the
// list are neutral.
float side_weight(const BlendIf& ranges, std::size_t side, ColorMode mode, const Pixel& p) {
  const auto entry_weight = [&](std::size_t entry, float v) {
    if (entry >= ranges.ranges.size()) return 1.0f;
    return range_weight(ranges.ranges[entry][side], v);
  };
  float k = 1.0f;
  if (mode == ColorMode::Rgb) {
    const float r = tonal_level(p[0]);
    const float g = tonal_level(p[1]);
    const float b = tonal_level(p[2]);
    const float gray = 0.299f * r + 0.587f * g + 0.114f * b;
    k *= entry_weight(0, gray);
    k *= entry_weight(1, r);
    k *= entry_weight(2, g);
    k *= entry_weight(3, b);
  } else {
    const float v = tonal_level(p[0]);
    k *= entry_weight(0, v);
    k *= entry_weight(1, v);
  }
  return k;
}

float clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;
  return v < 1.0f ? v : 1.0f;
}

}  // namespace

marblewick_base::ContextSlot<int>& BLEND_IF_GROUPS() {
  static marblewick_base::ContextSlot<int> slot{0};
  return slot;
}

bool blend_if_active(const marblewick_doc::Layer& layer, ColorMode mode) {
  return blend_if_mode(mode) && !layer.blend_if.is_default();
}

std::optional<ChannelWeights> channel_weights(const marblewick_doc::Layer& layer,
                                              ColorMode mode) {
  const std::uint32_t bits = layer.excluded_channels;
  if (bits == 0) return std::nullopt;
  ChannelWeights w{1.0f, 1.0f, 1.0f};
  if (mode == ColorMode::Grayscale || mode == ColorMode::Duotone) {
    if (bits & 1u) w = {0.0f, 0.0f, 0.0f};
  } else if (mode == ColorMode::Rgb) {
    for (std::uint32_t c = 0; c < 3; ++c) {
      if (bits & (1u << c)) w[c] = 0.0f;
    }
  } else {
    return std::nullopt;
  }
  if (w == ChannelWeights{1.0f, 1.0f, 1.0f}) return std::nullopt;
  return w;
}

void restrict_channels(std::span<Pixel> dst, std::span<const Pixel> backdrop,
                       const ChannelWeights& weights) {
  const std::size_t n = std::min(dst.size(), backdrop.size());
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) {
      dst[i][c] = backdrop[i][c] + (dst[i][c] - backdrop[i][c]) * weights[c];
    }
  }
}

float tonal_level(float c) {
  const float v = clamp01(c) * 255.0f;
  const float whole = std::round(v);  // halves away from zero
  return std::fabs(v - whole) <= 0.0001f ? whole : v;
}

float range_weight(const BlendRange& range, float v) {
  const float black_low = range.black.first;
  const float black_high = range.black.second;
  const float white_low = range.white.first;
  const float white_high = range.white.second;
  float black;
  if (black_high <= black_low) {
    black = v >= black_low ? 1.0f : 0.0f;
  } else {
    black = clamp01((v - black_low) / (black_high - black_low));
  }
  float white;
  if (white_high <= white_low) {
    white = v <= white_high ? 1.0f : 0.0f;
  } else {
    white = clamp01((white_high - v) / (white_high - white_low));
  }
  return black * white;
}

float blend_if_weight(const BlendIf& ranges, ColorMode mode, const Pixel* own,
                      const Pixel* under) {
  if (!blend_if_mode(mode)) return 1.0f;
  float k = 1.0f;
  if (own != nullptr) {
    k *= side_weight(ranges, 0, mode, *own);
    if (!(k > 0.0f)) return 0.0f;
  }
  if (under != nullptr) {
    k *= side_weight(ranges, 1, mode, *under);
    if (!(k > 0.0f)) return 0.0f;
  }
  return k;
}

void mix_blend_if(const BlendIf& ranges, ColorMode mode,
                  std::optional<std::span<const Pixel>> own, std::span<const Pixel> backdrop,
                  std::span<Pixel> dst) {
  const std::size_t n = std::min(dst.size(), backdrop.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Pixel& a = backdrop[i];
    Pixel& b = dst[i];
    const Pixel* mine = &b;
    if (own.has_value()) mine = i < own->size() && (*own)[i][3] > 0.0f ? &(*own)[i] : nullptr;
    const Pixel* under = a[3] > 0.0f ? &a : nullptr;
    const float k = blend_if_weight(ranges, mode, mine, under);
    if (k >= 1.0f) continue;
    const float alpha = a[3] + (b[3] - a[3]) * k;
    if (alpha <= 0.0f) {
      b = Pixel{0.0f, 0.0f, 0.0f, 0.0f};
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      b[c] = clamp01((a[c] * a[3] + (b[c] * b[3] - a[c] * a[3]) * k) / alpha);
    }
    b[3] = alpha;
  }
}

void apply_blend_if(const marblewick_doc::Layer& layer, ColorMode mode, const Buffer& backdrop,
                    Buffer& dst, ContentRenderer render_content) {
  std::optional<Buffer> own;
  if (std::holds_alternative<marblewick_doc::Group>(layer.content)) {
    const int depth = BLEND_IF_GROUPS().get();
    if (depth < 2) {
      auto nested = BLEND_IF_GROUPS().scoped(depth + 1);
      own = render_content(layer, dst.rect);
    }
  } else if (!std::holds_alternative<marblewick_doc::adjust::Adjustment>(layer.content)) {
    own = render_content(layer, dst.rect);
  }
  std::optional<std::span<const Pixel>> own_pixels;
  if (own.has_value()) own_pixels = std::span<const Pixel>(own->pixels);
  mix_blend_if(layer.blend_if, mode, own_pixels, backdrop.pixels, dst.pixels);
  if (own.has_value()) recycle_buffer(std::move(*own));
}

}  // namespace marblewick_compose
