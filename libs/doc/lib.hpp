#pragma once
// The document model's root records: a layer, what it holds, and the
// document with its layer tree. Records are plain values with public fields;
// copying one shares its pixels (copy-on-write tiles) and its byte blocks, so
// a copy costs the records, not the pixels. Nothing here locks: a published
// document is read by many threads and changed only through a private copy.
//
// Every list of layers (the root list and each group's children) is bottom
// first: index 0 is the lowest layer. A layer is found by its id or by its
// index path, the indices from the root list down to it.

#include "libs/base/json/fields.hpp"
#include "libs/base/json/free_value.hpp"
#include "libs/color/blend.hpp"
#include "libs/color/color.hpp"
#include "libs/doc/adjust.hpp"
#include "libs/doc/advanced.hpp"
#include "libs/doc/analysis.hpp"
#include "libs/doc/blend_if.hpp"
#include "libs/doc/comps.hpp"
#include "libs/doc/effects/contour.hpp"
#include "libs/doc/effects/style.hpp"
#include "libs/doc/fill.hpp"
#include "libs/doc/guides.hpp"
#include "libs/doc/ids.hpp"
#include "libs/doc/mask.hpp"
#include "libs/doc/mode.hpp"
#include "libs/doc/mode/stack_mode.hpp"
#include "libs/doc/pattern.hpp"
#include "libs/doc/shape.hpp"
#include "libs/doc/slices.hpp"
#include "libs/doc/text.hpp"
#include "libs/doc/text_styles.hpp"
#include "libs/doc/variables.hpp"
#include "libs/doc/vector.hpp"
#include "libs/doc/video.hpp"
#include "libs/geom/affine.hpp"
#include "libs/geom/warp.hpp"
#include "libs/raster/surface.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_base::json {
class TextWriter;
enum class Layout;
}  // namespace marblewick_base::json

namespace marblewick_doc {

// ---- Shared blocks ----

// An immutable byte block shared by every copy (preserved PSD data, EXIF, an
// ICC profile). Equal by content; a null block equals only a null block.
struct ByteBlock {
  std::shared_ptr<const std::vector<std::uint8_t>> data;

  friend bool operator==(const ByteBlock& a, const ByteBlock& b);
};

// Immutable shared text (a layer's XMP packet). Equal by content.
struct SharedText {
  std::shared_ptr<const std::string> text;

  friend bool operator==(const SharedText& a, const SharedText& b);
};

// A PSD tagged block's key ("lfx2", "luni"...) and its data as read.
using PsdBlock = std::pair<std::array<std::uint8_t, 4>, ByteBlock>;

// ---- Small layer records ----

struct Locks {
  bool transparency = false;
  bool pixels = false;
  bool position = false;
  bool artboard = false;
  bool all = false;

  bool operator==(const Locks&) const = default;

  // Field by field OR: an enclosing group's locks bind its contents.
  Locks combined_with(const Locks& other) const;

  static constexpr std::string_view json_name = "Locks";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("transparency", &Locks::transparency),
        json::required("pixels", &Locks::pixels),
        json::required("position", &Locks::position),
        json::required("artboard", &Locks::artboard),
        json::required("all", &Locks::all),
    };
  }
};

// The colour label of the Layers panel; the index is the stored value.
enum class LabelColor : std::uint8_t {
  None,
  Red,
  Orange,
  Yellow,
  Green,
  Blue,
  Violet,
  Gray,
  Seafoam,
  Indigo,
  Magenta,
  Fuchsia,
};

constexpr std::array<std::string_view, 12> json_names(LabelColor) {
  return {"None", "Red",    "Orange", "Yellow",  "Green",   "Blue",
          "Violet", "Gray", "Seafoam", "Indigo", "Magenta", "Fuchsia"};
}

// The label named by a lower-case id ("seafoam"); exact, so "Red" is none.
std::optional<LabelColor> label_color_from_id(std::string_view id);

// What the painted areas of an alpha channel stand for.
enum class ColorIndicates : std::uint8_t { SelectedAreas, MaskedAreas };

constexpr std::array<std::string_view, 2> json_names(ColorIndicates) {
  return {"selectedAreas", "maskedAreas"};
}

// Export settings remembered with a document. A key is written only when set.
struct FileEncoding {
  std::optional<std::uint8_t> jpeg_quality;
  std::optional<bool> webp_lossless;
  std::optional<std::uint8_t> webp_quality;
  std::optional<std::uint8_t> png_stereo;

  bool operator==(const FileEncoding&) const = default;

  static constexpr std::string_view json_name = "FileEncoding";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    constexpr auto unset = [](const auto& value) { return !value.has_value(); };
    return marblewick_base::json::Fields{
        json::optional("jpegQuality", &FileEncoding::jpeg_quality).skip_when(unset),
        json::optional("webpLossless", &FileEncoding::webp_lossless).skip_when(unset),
        json::optional("webpQuality", &FileEncoding::webp_quality).skip_when(unset),
        json::optional("pngStereo", &FileEncoding::png_stereo).skip_when(unset),
    };
  }
};

// One filter a smart object applies.
struct SmartFilter {
  std::string command;                 // id of the filter command
  marblewick_base::json::FreeValue params;  // that command's parameters, unchanged
  marblewick_color::blend::BlendMode blend = marblewick_color::blend::BlendMode::Normal;
  float opacity = 1.0f;  // 0 to 1
  bool visible = true;

  bool operator==(const SmartFilter&) const = default;

  static constexpr std::string_view json_name = "SmartFilter";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("command", &SmartFilter::command),
        json::required("params", &SmartFilter::params),
        json::required("blend", &SmartFilter::blend),
        json::required("opacity", &SmartFilter::opacity),
        json::required("visible", &SmartFilter::visible),
    };
  }
};

// ---- Layer content ----

// Shared by every layer that shows the same smart-object contents.
struct SmartContentsId {
  std::uint64_t value = 0;
  bool operator==(const SmartContentsId&) const = default;
  auto operator<=>(const SmartContentsId&) const = default;
};

struct SmartEmbedded {
  std::string file_name;
  ByteBlock blob;  // the contents
  bool operator==(const SmartEmbedded&) const = default;
};

struct SmartLinked {
  std::string path;
  bool operator==(const SmartLinked&) const = default;
};

using SmartSource = std::variant<SmartEmbedded, SmartLinked>;

struct SmartObject {
  SmartContentsId contents_id;
  SmartSource source;
  marblewick_geom::Affine transform;  // places the contents in the document
  std::vector<SmartFilter> smart_filters;
  bool filters_enabled = true;  // master switch of the smart filters
  std::optional<LayerMask> filter_mask;
  std::optional<marblewick_geom::warp::Warp> warp;
  std::optional<marblewick_raster::Surface> cache;  // rendered pixels
  std::optional<ByteBlock> psd_raw;
  std::optional<mode::StackMode> stack_mode;
  std::optional<std::array<double, 9>> perspective;

  bool operator==(const SmartObject&) const = default;
};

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
  std::optional<FillCache> fill_cache;
  std::optional<std::uint64_t> link_group;  // layers with the same number are linked
  // Bit k set: the document's colour channel k takes no part in this
  // layer's blending. Bits 0 to 3 only.
  std::uint32_t excluded_channels = 0;
  advanced::AdvancedBlending advanced;
  std::optional<video::VideoData> video;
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

// ---- Document ----

struct AlphaChannel {
  std::string name;
  marblewick_raster::Surface surface;
  std::optional<marblewick_color::Color> color;  // shown in this colour
  float opacity = 0.5f;  // display opacity, 0 to 1
  ColorIndicates indicates = ColorIndicates::SelectedAreas;
  bool spot = false;  // a spot-colour channel rather than an alpha channel

  bool operator==(const AlphaChannel&) const = default;
};

struct Metadata {
  std::optional<std::string> xmp;
  std::optional<ByteBlock> exif;
  std::vector<std::pair<std::string, std::string>> text;
  std::vector<std::pair<std::uint16_t, ByteBlock>> psd_resources;  // PSD image resources by id
  std::vector<PsdBlock> psd_global_blocks;

  bool operator==(const Metadata&) const = default;
};

using IndexPath = std::vector<std::size_t>;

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

// ---- JSON entry points of the small layer records ----
//
//   deserialize<T>(node)        reads one node of a value tree; the error is
//                               the text of the first failure.
//   serialize(value)            the value tree (keys in byte order).
//   to_text(value, layout)      the text writer (field order).
//   walk_numbers(value, visit)  every number with its key path, for the
//                               native manifest's finite check.

template <typename T>
concept LayerJsonForm = std::same_as<T, Locks> || std::same_as<T, LabelColor> ||
                        std::same_as<T, ColorIndicates> || std::same_as<T, FileEncoding> ||
                        std::same_as<T, SmartFilter>;

using LayerNumber = std::variant<float, double, std::int64_t, std::uint64_t>;
using LayerNumberVisit = marblewick_base::FunctionRef<std::optional<std::string>(
    std::string_view path, const LayerNumber& number)>;

template <LayerJsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node);

template <LayerJsonForm T>
nlohmann::json serialize(const T& value);

template <LayerJsonForm T>
void serialize(marblewick_base::json::TextWriter& writer, const T& value);

template <LayerJsonForm T>
std::string to_text(const T& value, marblewick_base::json::Layout layout);

template <LayerJsonForm T>
std::optional<std::string> walk_numbers(const T& value, LayerNumberVisit visit);

}  // namespace marblewick_doc
