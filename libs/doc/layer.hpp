#pragma once
// A layer and what it holds. A layer is a plain value with public fields;
// copying one shares its pixels (copy-on-write tiles) and its byte blocks, so
// a copy costs the records, not the pixels.
//
// Every list of layers (the root list and each group's children) is bottom
// first: index 0 is the lowest layer. A layer is found by its id or by its
// index path, the indices from the root list down to it.

#include "libs/color/blend.hpp"
#include "libs/color/color.hpp"
#include "libs/doc/adjust.hpp"
#include "libs/doc/advanced.hpp"
#include "libs/doc/blend_if.hpp"
#include "libs/doc/blocks.hpp"
#include "libs/doc/comps.hpp"
#include "libs/doc/effects/style.hpp"
#include "libs/doc/fill.hpp"
#include "libs/doc/ids.hpp"
#include "libs/doc/layer_settings.hpp"
#include "libs/doc/mask.hpp"
#include "libs/doc/shape.hpp"
#include "libs/doc/smart_object.hpp"
#include "libs/doc/text/text_layer.hpp"
#include "libs/doc/vector.hpp"
#include "libs/doc/video.hpp"
#include "libs/raster/surface.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_doc {

// The indices from the root list down to a layer.
using IndexPath = std::vector<std::size_t>;

struct Raster {
  marblewick_raster::Surface surface;
  bool operator==(const Raster&) const = default;
};

struct Layer;

struct Group {
  std::vector<Layer> children;  // bottom first
  std::optional<comps::Artboard> artboard;  // only meaningful on a top-level group
  bool expanded = false;  // open in the Layers panel

  friend bool operator==(const Group& a, const Group& b);
};

// What a layer holds; the order (the variant index) is the stored kind.
using LayerContent = std::variant<Raster, Group, adjust::Adjustment, Fill, TextLayer,
                                  vector::ShapeLayer, SmartObject>;

// A fill layer's paint rendered to pixels, and the paint it came from.
struct FillCache {
  Fill fill;
  marblewick_raster::Surface surface;
  bool operator==(const FillCache&) const = default;
};

struct Layer {
  LayerId id;  // never reused within the process
  std::string name;  // not required to be unique
  bool visible = true;
  Locks locks;  // a group's locks also bind its contents
  marblewick_color::blend::BlendMode blend = marblewick_color::blend::BlendMode::Normal;
  float opacity = 1.0f;
  float fill_opacity = 1.0f;
  bool clipped = false;  // clipped to the layers below it
  std::optional<LayerMask> mask;
  std::optional<vector::VectorMask> vector_mask;
  LabelColor label = LabelColor::None;
  Effects effects;
  LayerContent content;
  std::vector<PsdBlock> psd_blocks;  // as read from a PSD file
  std::optional<std::uint32_t> psd_id;  // the layer's id in a PSD file
  // Rendered whole and replaced whole: copies of the layer share it.
  SharedValue<FillCache> fill_cache;
  std::optional<std::uint64_t> link_group;  // layers with the same number are linked
  // Bit k set: the document's colour channel k takes no part in this
  // layer's blending. Bits 0 to 3 only.
  std::uint32_t excluded_channels = 0;
  advanced::AdvancedBlending advanced;
  // Most layers have none; copies of a layer share it.
  SharedValue<video::VideoData> video;
  blend_if::BlendIf blend_if;
  std::optional<SharedText> xmp;

  // A layer with this id, name and content; every other field default.
  Layer(LayerId layer_id, std::string layer_name, LayerContent layer_content)
      : id(layer_id), name(std::move(layer_name)), content(std::move(layer_content)) {}

  bool operator==(const Layer&) const = default;

  // Draws the id first, then takes the name and content; every other field
  // takes its default.
  static Layer new_(std::string name, LayerContent content);
  // A raster layer whose surface has no tiles and an all-zero default pixel.
  static Layer raster(std::string name, const marblewick_color::PixelFormat& format);

  // A deep copy (pixels shared) with fresh ids throughout.
  Layer duplicate() const;
  // Fresh id and no PSD id for this layer and everything inside it, the
  // layer before its children, children in list order. Names, link groups
  // and smart-object contents ids stay.
  void reassign_ids();

  // The pixels as drawn: a raster layer's surface (even without tiles), the
  // cached rendering of a text, shape or smart-object layer when present;
  // null otherwise.
  const marblewick_raster::Surface* surface() const;

  // The children of a group; null for every other kind.
  const std::vector<Layer>* children() const;
  std::vector<Layer>* children_mut();
};

}  // namespace marblewick_doc
