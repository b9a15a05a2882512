#pragma once
// The Channels panel state of one open document: the targeted channel,
// which channels are shown, and the layer mask shown on the canvas.

#include "libs/doc/ids.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace marblewick_engine::channel_cmds {

struct ChannelTarget {
  enum Kind : std::uint8_t { Composite, Color, Alpha, LayerMask, VectorMask };

  Kind kind = Composite;
  std::uint32_t index = 0;  // the channel of Color and Alpha

  static constexpr ChannelTarget composite() { return {}; }
  static constexpr ChannelTarget color(std::uint32_t i) { return {Color, i}; }
  static constexpr ChannelTarget alpha(std::uint32_t i) { return {Alpha, i}; }
  static constexpr ChannelTarget layer_mask() { return {LayerMask, 0}; }
  static constexpr ChannelTarget vector_mask() { return {VectorMask, 0}; }

  bool operator==(const ChannelTarget&) const = default;
};

struct MaskView {
  enum Mode : std::uint8_t { Gray, Overlay };

  marblewick_doc::LayerId layer;
  Mode mode = Gray;

  bool operator==(const MaskView&) const = default;
};

struct ChannelView {
  ChannelTarget target;
  std::vector<bool> hidden_color;   // true: that colour channel is hidden; missing: shown
  std::vector<bool> visible_alpha;  // true: that alpha channel is shown; missing: hidden
  std::optional<MaskView> mask_view;
  bool quick_mask_hidden = false;

  bool operator==(const ChannelView&) const = default;
};

}  // namespace marblewick_engine::channel_cmds
