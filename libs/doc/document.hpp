#pragma once
// The document: its layer tree and the document-wide records. A document is
// a plain value; copying it copies the records and shares the pixels
// (copy-on-write tiles) and the byte blocks. Nothing here locks: a published
// document is read by many threads and changed only through a private copy.

#include "libs/color/color.hpp"
#include "libs/doc/analysis.hpp"
#include "libs/doc/blocks.hpp"
#include "libs/doc/channel.hpp"
#include "libs/doc/comps.hpp"
#include "libs/doc/effects/contour.hpp"
#include "libs/doc/guides.hpp"
#include "libs/doc/ids.hpp"
#include "libs/doc/layer.hpp"
#include "libs/doc/layer_settings.hpp"
#include "libs/doc/metadata.hpp"
#include "libs/doc/mode.hpp"
#include "libs/doc/pattern.hpp"
#include "libs/doc/slices.hpp"
#include "libs/doc/text_styles.hpp"
#include "libs/doc/variables.hpp"
#include "libs/doc/vector.hpp"
#include "libs/doc/video.hpp"
#include "libs/raster/surface.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_doc {

struct WalkEntry {
  IndexPath path;
  std::size_t depth = 0;  // path length minus one
  const Layer* layer = nullptr;
};

struct ArtboardEntry {
  std::string_view name;
  LayerId id;
  const comps::Artboard* artboard = nullptr;
};

struct Document {
  DocId id;
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  marblewick_color::ColorMode mode = marblewick_color::ColorMode::Rgb;
  marblewick_color::SampleType depth = marblewick_color::SampleType::U8;
  float resolution_dpi = 72.0f;
  std::optional<ByteBlock> icc_profile;
  std::vector<Layer> layers;  // the root list, bottom first
  std::vector<AlphaChannel> channels;
  Guides guides;
  std::pair<double, double> ruler_origin{0.0, 0.0};
  std::optional<marblewick_raster::Surface> selection;  // none: nothing selected
  Metadata metadata;
  effects::GlobalLight global_light{.angle = 120.0f, .altitude = 30.0f};
  std::vector<vector::NamedPath> paths;
  std::optional<vector::Path> work_path;
  std::optional<vector::ClippingPath> clipping_path;
  std::optional<AlphaChannel> quick_mask;
  bool quick_mask_unselected = false;
  std::vector<pattern::Pattern> patterns;
  std::optional<mode::ColorTable> color_table;
  std::optional<mode::Duotone> duotone;
  std::vector<comps::LayerComp> layer_comps;
  std::optional<std::uint32_t> last_applied_comp;
  std::optional<comps::LayerComp> last_document_state;
  text_styles::TextStyles text_styles;
  analysis::Measurement measurement;
  std::vector<analysis::Note> notes;
  slices::Slices slices;
  variables::Variables variables;
  std::optional<video::Timeline> timeline;
  FileEncoding file_encoding;

  bool operator==(const Document&) const = default;

  // Draws the id before anything else; no layers.
  static Document new_(std::string name, std::uint32_t width, std::uint32_t height,
                       marblewick_color::ColorMode mode, marblewick_color::SampleType depth);

  // Gives the document, every layer and every smart-object contents id fresh
  // ids, and points every stored layer reference (comps, the last document
  // state, slices, variables) at the new ids; layers that showed the same
  // contents still share one contents id. For an opened document whose ids
  // collide with those of another open one. References to layers that are
  // not in the tree are left as they are.
  void renumber_ids();

  // Lookup. layer() allocates nothing and stops at the first match
  // (pre-order: an entry before its children, each list from index 0 up).
  const Layer* layer(LayerId id) const;
  Layer* layer_mut(LayerId id);
  Layer* layer_at_mut(std::span<const std::size_t> path);
  const Layer* layer_at(std::span<const std::size_t> path) const;
  std::optional<IndexPath> path_of(LayerId id) const;
  // Every layer in pre-order with its own path.
  std::vector<WalkEntry> walk() const;
  std::size_t layer_count() const;
  // The deepest level that holds a layer: 0 for only the root list; empty
  // groups do not count.
  std::size_t max_group_depth() const;

  // Editing. An anchor that is absent or not found puts the layer at the top
  // (insert_above) or the bottom (insert_below) of the root list.
  LayerId insert_above(std::optional<LayerId> anchor, Layer layer);
  LayerId insert_below(std::optional<LayerId> anchor, Layer layer);
  std::optional<Layer> remove(LayerId id);
  // Moves the layer within its own list; false (and nothing changes) when
  // the new index would fall outside it or the layer is not found.
  bool shift(LayerId id, std::int64_t step);

  // The layer's own locks OR those of every enclosing group; none for a path
  // or id that does not resolve.
  Locks locks_at(std::span<const std::size_t> path) const;
  Locks effective_locks(LayerId id) const;

  // Names and numbers not used in the tree.
  std::string next_layer_name(std::string_view base) const;
  std::string copy_name(std::string_view name) const;
  std::optional<std::uint64_t> unused_link_group() const;

  // Top-level groups that carry an artboard, bottom first.
  std::vector<ArtboardEntry> artboards() const;
  // The artboard group that holds the layer (the layer itself when it is
  // one); none otherwise.
  std::optional<LayerId> artboard_of(LayerId id) const;
};

}  // namespace marblewick_doc
