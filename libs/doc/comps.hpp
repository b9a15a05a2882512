#pragma once
// Layer comps and artboards: the records a document and a group hold. The
// comp and artboard operations and the artboard's JSON form are not here yet.

#include "libs/color/blend.hpp"
#include "libs/color/color.hpp"
#include "libs/doc/effects/style.hpp"
#include "libs/doc/ids.hpp"
#include "libs/geom/rect.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_doc::comps {

struct CompAppearance {
  float opacity = 1.0f;
  float fill_opacity = 1.0f;
  marblewick_color::blend::BlendMode blend = marblewick_color::blend::BlendMode::Normal;
  Effects effects;  // a full copy, preserved PSD data included

  bool operator==(const CompAppearance&) const = default;
};

struct CompLayerState {
  LayerId layer;
  bool visible = true;
  // Top-left of the layer's content bounds at capture time; none when the
  // layer had nothing measurable.
  std::optional<std::pair<std::int32_t, std::int32_t>> position;
  std::optional<CompAppearance> appearance;

  bool operator==(const CompLayerState&) const = default;
};

struct LayerComp {
  std::uint32_t id = 0;  // identity within its document
  std::string name;
  std::string comment;
  bool apply_visibility = false;
  bool apply_position = false;
  bool apply_appearance = false;
  std::vector<CompLayerState> states;  // walk order at capture time

  bool operator==(const LayerComp&) const = default;
};

struct BackgroundWhite {
  bool operator==(const BackgroundWhite&) const = default;
};
struct BackgroundBlack {
  bool operator==(const BackgroundBlack&) const = default;
};
struct BackgroundTransparent {
  bool operator==(const BackgroundTransparent&) const = default;
};
struct BackgroundCustom {
  marblewick_color::Color value;
  bool operator==(const BackgroundCustom&) const = default;
};

using ArtboardBackground =
    std::variant<BackgroundWhite, BackgroundBlack, BackgroundTransparent, BackgroundCustom>;

// What makes a top-level group an artboard.
struct Artboard {
  marblewick_geom::Rect rect;  // half-open, document pixels
  ArtboardBackground background;
  std::string preset;  // size preset's name; empty when none

  bool operator==(const Artboard&) const = default;
};

}  // namespace marblewick_doc::comps
