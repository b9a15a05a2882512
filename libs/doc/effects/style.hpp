#pragma once
// A layer's style: the master switch, the effect list and what a PSD file
// gave for it. Held by value in its layer; copies share only the immutable
// PSD bytes.

#include "libs/doc/effects/effect.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace marblewick_doc {

struct Effects {
  // Master switch: when false nothing in `items` is drawn, whatever the
  // items' own switches say.
  bool enabled = true;
  // In list order; a kind may occur more than once.
  std::vector<effects::Effect> items;
  // The PSD layer's object-based effects block ("lfx2" or "lfxs") this
  // style was read from. Never written after creation, so copies of the
  // style share it; PSD export writes it back only while the style still
  // equals what it decodes to.
  std::shared_ptr<const std::vector<std::uint8_t>> psd_raw;
  // The effects' reference point (x, y) from the PSD "fxrp" block.
  std::optional<std::pair<double, double>> reference;

  // Whether the style draws anything: the master switch is on and at least
  // one item is switched on.
  bool draws() const;

  // enabled, items in order, psd_raw by content (one shared buffer is equal
  // without comparing), reference by value (a NaN coordinate is never
  // equal).
  friend bool operator==(const Effects& a, const Effects& b);
};

}  // namespace marblewick_doc
