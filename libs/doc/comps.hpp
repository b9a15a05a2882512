#pragma once
// Layer comps and artboards: the records a document and a group hold, the
// snapshot a comp takes of the layers, and the artboard's JSON form.
//
// A comp has no JSON form of its own (the native manifest stores comps
// through its own records); the artboard and its background do.

#include "libs/base/json/fields.hpp"
#include "libs/color/blend.hpp"
#include "libs/color/color.hpp"
#include "libs/doc/effects/style.hpp"
#include "libs/doc/ids.hpp"
#include "libs/geom/rect.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_doc {
struct Document;
}  // namespace marblewick_doc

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
  std::optional<bool> visible;  // none: not recorded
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

  // The layers of `states` that the document no longer holds, in the order
  // of `states` (an id held by two states is reported twice).
  std::vector<LayerId> missing_layers(const Document& doc) const;
};

// One state per layer of the document, in walk order (a group before its
// contents). The position is the top-left of the layer's pixels as drawn
// (a raster surface or a cached rendering, stored tiles only) or of an
// artboard's rectangle; masks and the layer style play no part.
std::vector<CompLayerState> capture_states(const Document& doc);

struct BackgroundWhite {
  static constexpr std::string_view json_variant = "white";
  bool operator==(const BackgroundWhite&) const = default;
};
struct BackgroundBlack {
  static constexpr std::string_view json_variant = "black";
  bool operator==(const BackgroundBlack&) const = default;
};
struct BackgroundTransparent {
  static constexpr std::string_view json_variant = "transparent";
  bool operator==(const BackgroundTransparent&) const = default;
};
struct BackgroundCustom {
  static constexpr std::string_view json_variant = "custom";
  marblewick_color::Color value;
  bool operator==(const BackgroundCustom&) const = default;
};

using ArtboardBackground =
    std::variant<BackgroundWhite, BackgroundBlack, BackgroundTransparent, BackgroundCustom>;

// A background may also be given by its index (0 to 3), alone or inside an
// artboard.
constexpr marblewick_base::json::EnumOptions json_options(
    std::type_identity<ArtboardBackground>) {
  return {.by_index = true};
}

// What makes a top-level group an artboard.
struct Artboard {
  marblewick_geom::Rect rect;  // half-open, document pixels
  ArtboardBackground background;
  std::string preset;  // size preset's name; empty when none

  bool operator==(const Artboard&) const = default;

  static constexpr std::string_view json_name = "Artboard";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("rect", &Artboard::rect),
        json::required("background", &Artboard::background),
        json::with_default("preset", &Artboard::preset),
    };
  }
};

}  // namespace marblewick_doc::comps
