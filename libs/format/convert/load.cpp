#include "libs/format/convert/load.hpp"

#include "libs/doc/ids.hpp"
#include "libs/format/manifest/layer.hpp"
#include "libs/geom/bezier_mesh.hpp"
#include "libs/geom/rect.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <variant>

namespace marblewick_format::convert {

namespace manifest = marblewick_format::manifest;
using marblewick_doc::Layer;
using marblewick_raster::Surface;

// Tile bytes in the bundle are little-endian; tiles hold native order.
static_assert(std::endian::native == std::endian::little,
              "loading copies little-endian tile bytes straight into tiles");

namespace {

// Tile columns and rows whose pixels all have signed 32-bit coordinates.
constexpr std::int32_t kMinTileIndex = -8388608;
constexpr std::int32_t kMaxTileIndex = 8388606;

bool tile_index_fits(std::int32_t index) {
  return index >= kMinTileIndex && index <= kMaxTileIndex;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <typename T>
std::expected<T, FormatError> corrupt(std::string text) {
  return std::unexpected(FormatError::corrupt(std::move(text)));
}

std::shared_ptr<const std::string> shared_text(const std::string& text) {
  return std::make_shared<const std::string>(text);
}

// A custom mesh warp whose mesh is malformed cannot be drawn: the smart
// object loads without it.
std::optional<marblewick_geom::warp::Warp> usable_warp(
    const std::optional<marblewick_geom::warp::Warp>& warp) {
  if (warp && warp->style == marblewick_geom::warp::WarpStyle::Custom && warp->mesh &&
      !warp->mesh->is_valid()) {
    return std::nullopt;
  }
  return warp;
}

std::optional<std::array<double, 9>> usable_perspective(
    const std::optional<std::array<double, 9>>& perspective) {
  if (perspective &&
      !std::all_of(perspective->begin(), perspective->end(), [](double v) { return std::isfinite(v); })) {
    return std::nullopt;
  }
  return perspective;
}

}  // namespace

FormatError too_deep() {
  return FormatError::limit_exceeded(
      fmt::format("layer groups nested deeper than {}", kMaxGroupDepth));
}

std::expected<std::vector<std::uint8_t>, FormatError> unhex(std::string_view text) {
  const auto bad = [&] { return corrupt<std::vector<std::uint8_t>>(fmt::format("bad hex `{}`", text)); };
  if (text.size() % 2 != 0) return bad();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_digit(text[i]);
    const int low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return bad();
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::expected<std::array<std::uint8_t, 4>, FormatError> key4(std::string_view text) {
  auto bytes = unhex(text);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (bytes->size() != 4) {
    return corrupt<std::array<std::uint8_t, 4>>(fmt::format("bad 4-byte key `{}`", text));
  }
  return std::array<std::uint8_t, 4>{(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]};
}

std::uint64_t Loader::detached(std::uint64_t stored_id) {
  constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
  return ~std::min(stored_id, largest);
}

std::uint64_t Loader::mapped_or_detached(std::uint64_t stored_id) const {
  const auto it = layer_ids_.find(stored_id);
  return it == layer_ids_.end() ? detached(stored_id) : it->second;
}

std::uint64_t Loader::fresh_or(std::uint64_t stored) const {
  return keep_ids_ ? stored : marblewick_doc::next_id();
}

std::expected<Surface, FormatError> Loader::surface(const manifest::SurfaceM& record) {
  const marblewick_color::PixelFormat& format = record.format;
  auto pixel = unhex(record.default_pixel);
  if (!pixel) return std::unexpected(std::move(pixel.error()));
  if (pixel->size() != format.pixel_bytes()) {
    return corrupt<Surface>("default pixel has wrong size for its format");
  }
  std::vector<float> samples(format.samples());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = marblewick_color::read_sample(*pixel, format.sample, i);
  }
  Surface out = Surface::with_default(format, samples);

  const std::size_t length = 65536 * format.pixel_bytes();
  for (const manifest::TileRef& ref : record.tiles) {
    if (!tile_index_fits(ref.tx) || !tile_index_fits(ref.ty)) {
      return corrupt<Surface>(
          fmt::format("tile ({}, {}) is outside the coordinate range", ref.tx, ref.ty));
    }
    const marblewick_geom::TileCoord pos{ref.tx, ref.ty};
    if (out.tile(pos)) return corrupt<Surface>(fmt::format("duplicate tile ({}, {})", ref.tx, ref.ty));

    const auto key = std::pair(format.sample, ref.hash);
    if (const auto cached = tiles_.find(key); cached != tiles_.end()) {
      if (cached->second->byte_len() != length) {
        return corrupt<Surface>(fmt::format("tile {} is referenced with different sizes", ref.hash));
      }
      out.put_tile(pos, cached->second);
      continue;
    }
    auto bytes = fetch_.tile(ref.hash, length);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (bytes->size() != length) MW_PANIC("Fetch::tile gave another length than it was asked for");
    {
      auto lease = out.tile_mut(pos).bytes_mut();
      std::memcpy(lease.bytes().data(), bytes->data(), length);
    }
    tiles_.emplace(key, *out.tile(pos));
  }
  return out;
}

std::expected<std::optional<Surface>, FormatError> Loader::opt_surface(
    const std::optional<manifest::SurfaceM>& record) {
  if (!record) return std::optional<Surface>();
  auto loaded = surface(*record);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  return std::optional<Surface>(std::move(*loaded));
}

std::expected<SharedBytes, FormatError> Loader::opt_blob(const std::optional<std::string>& hash) {
  if (!hash) return SharedBytes();
  return fetch_.blob(*hash);
}

std::expected<marblewick_doc::LayerMask, FormatError> Loader::mask(const manifest::MaskM& record) {
  auto pixels = surface(record.surface);
  if (!pixels) return std::unexpected(std::move(pixels.error()));
  return marblewick_doc::LayerMask{.surface = std::move(*pixels),
                                   .density = record.density,
                                   .feather = record.feather,
                                   .enabled = record.enabled,
                                   .linked = record.linked};
}

std::expected<marblewick_doc::Effects, FormatError> Loader::effects(const manifest::EffectsM& record) {
  auto raw = opt_blob(record.psd_raw);
  if (!raw) return std::unexpected(std::move(raw.error()));
  marblewick_doc::Effects out;
  out.enabled = record.enabled;
  out.items = record.items;
  out.psd_raw = std::move(*raw);
  out.reference = record.reference;
  return out;
}

marblewick_doc::SmartContentsId Loader::contents_id(std::optional<std::uint64_t> stored,
                                                    const marblewick_doc::SmartSource& source) {
  if (stored) {
    const auto [it, added] = contents_ids_.try_emplace(*stored, 0);
    if (added) it->second = fresh_or(*stored);
    return {it->second};
  }
  if (const auto* linked = std::get_if<marblewick_doc::SmartLinked>(&source);
      linked && !linked->path.empty()) {
    const auto [it, added] = linked_contents_ids_.try_emplace(linked->path, 0);
    if (added) it->second = marblewick_doc::next_id();
    return {it->second};
  }
  return {marblewick_doc::next_id()};
}

std::expected<marblewick_doc::LayerContent, FormatError> Loader::content(
    const manifest::LayerM& record, std::vector<Layer> children) {
  using Out = std::expected<marblewick_doc::LayerContent, FormatError>;
  return std::visit(
      [&](const auto& kind) -> Out {
        using K = std::remove_cvref_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, manifest::ContentM::Raster>) {
          auto pixels = surface(kind.surface);
          if (!pixels) return std::unexpected(std::move(pixels.error()));
          return marblewick_doc::Raster{std::move(*pixels)};
        } else if constexpr (std::is_same_v<K, manifest::ContentM::Group>) {
          marblewick_doc::Group group;
          group.children = std::move(children);
          group.expanded = kind.expanded;
          group.artboard = kind.artboard;
          return group;
        } else if constexpr (std::is_same_v<K, manifest::ContentM::Adjustment>) {
          return kind.adjustment;
        } else if constexpr (std::is_same_v<K, manifest::ContentM::Fill>) {
          if (const auto* generator = std::get_if<marblewick_doc::Fill::Generator>(&kind.fill.value)) {
            if (auto valid = generator->params.validate(); !valid) {
              return corrupt<marblewick_doc::LayerContent>(
                  fmt::format("invalid generator: {}", valid.error()));
            }
          }
          return kind.fill;
        } else if constexpr (std::is_same_v<K, manifest::ContentM::Text>) {
          auto cache = opt_surface(kind.cache);
          if (!cache) return std::unexpected(std::move(cache.error()));
          auto raw = opt_blob(kind.psd_raw);
          if (!raw) return std::unexpected(std::move(raw.error()));
          marblewick_doc::TextLayer text;
          text.text = kind.text;
          text.font_family = kind.font_family;
          text.size_pt = kind.size_pt;
          text.color = kind.color;
          text.transform = kind.transform;
          text.cache = std::move(*cache);
          text.psd_raw = std::move(*raw);
          text.runs = kind.runs;
          text.paragraphs = kind.paragraphs;
          text.shape = kind.shape;
          text.orientation = kind.orientation;
          text.antialias = kind.antialias;
          text.warp = kind.warp;
          return text;
        } else if constexpr (std::is_same_v<K, manifest::ContentM::Shape>) {
          auto cache = opt_surface(kind.cache);
          if (!cache) return std::unexpected(std::move(cache.error()));
          auto raw = opt_blob(kind.psd_raw);
          if (!raw) return std::unexpected(std::move(raw.error()));
          marblewick_doc::vector::ShapeLayer shape;
          shape.path = kind.path;
          shape.fill = kind.fill;
          shape.stroke = kind.stroke;
          shape.live = kind.live;
          shape.density = kind.density;
          shape.feather = kind.feather;
          shape.cache = std::move(*cache);
          shape.psd_raw = std::move(*raw);
          return shape;
        } else {
          static_assert(std::is_same_v<K, manifest::ContentM::Smart>);
          auto cache = opt_surface(kind.cache);
          if (!cache) return std::unexpected(std::move(cache.error()));
          auto raw = opt_blob(kind.psd_raw);
          if (!raw) return std::unexpected(std::move(raw.error()));
          marblewick_doc::SmartObject smart;
          if (kind.filter_mask) {
            auto filter_mask = mask(*kind.filter_mask);
            if (!filter_mask) return std::unexpected(std::move(filter_mask.error()));
            smart.filter_mask = std::move(*filter_mask);
          }
          if (const auto* linked = std::get_if<manifest::SmartSourceM::Linked>(&kind.source.value)) {
            smart.source = marblewick_doc::SmartLinked{linked->path};
          } else {
            const auto& embedded = std::get<manifest::SmartSourceM::Embedded>(kind.source.value);
            auto file = fetch_.blob(embedded.blob);
            if (!file) return std::unexpected(std::move(file.error()));
            smart.source = marblewick_doc::SmartEmbedded{embedded.file_name, {std::move(*file)}};
          }
          smart.contents_id = contents_id(kind.contents_id, smart.source);
          smart.transform = kind.transform;
          smart.smart_filters = kind.smart_filters;
          smart.filters_enabled = kind.filters_enabled;
          smart.warp = usable_warp(kind.warp);
          smart.cache = std::move(*cache);
          if (*raw) smart.psd_raw = marblewick_doc::ByteBlock{std::move(*raw)};
          smart.stack_mode = kind.stack_mode;
          smart.perspective = usable_perspective(kind.perspective);
          return smart;
        }
      },
      record.content.value);
}

std::expected<Layer, FormatError> Loader::layer(const manifest::LayerM& record, std::size_t depth) {
  if (depth > kMaxGroupDepth) return std::unexpected(too_deep());
  std::vector<Layer> children;
  if (const auto* group = std::get_if<manifest::ContentM::Group>(&record.content.value)) {
    children.reserve(group->children.size());
    for (const manifest::LayerM& child : group->children) {
      auto loaded = layer(child, depth + 1);
      if (!loaded) return loaded;
      children.push_back(std::move(*loaded));
    }
  }
  return layer_with(record, std::move(children));
}

std::expected<Layer, FormatError> Loader::layer_with(const manifest::LayerM& record,
                                                     std::vector<Layer> children) {
  auto loaded_content = content(record, std::move(children));
  if (!loaded_content) return std::unexpected(std::move(loaded_content.error()));
  std::optional<marblewick_doc::LayerMask> pixel_mask;
  if (record.mask) {
    auto loaded = mask(*record.mask);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    pixel_mask = std::move(*loaded);
  }
  marblewick_doc::SharedValue<marblewick_doc::FillCache> fill_cache;
  if (record.fill_cache) {
    auto pixels = surface(record.fill_cache->surface);
    if (!pixels) return std::unexpected(std::move(pixels.error()));
    fill_cache = marblewick_doc::FillCache{record.fill_cache->fill, std::move(*pixels)};
  }
  std::vector<marblewick_doc::PsdBlock> blocks;
  blocks.reserve(record.psd_blocks.size());
  for (const auto& [key_text, hash] : record.psd_blocks) {
    auto key = key4(key_text);
    if (!key) return std::unexpected(std::move(key.error()));
    auto bytes = fetch_.blob(hash);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    blocks.emplace_back(*key, marblewick_doc::ByteBlock{std::move(*bytes)});
  }

  const std::uint64_t id = fresh_or(record.id);
  layer_ids_[record.id] = id;
  Layer out(marblewick_doc::LayerId{id}, record.name, std::move(*loaded_content));
  out.visible = record.visible;
  out.locks = record.locks;
  out.blend = record.blend;
  out.opacity = record.opacity;
  out.fill_opacity = record.fill_opacity;
  out.clipped = record.clipped;
  out.label = record.label;
  out.link_group = record.link_group;
  out.psd_id = record.psd_id;
  out.excluded_channels = record.excluded_channels;
  out.blend_if = record.blend_if;
  out.advanced = record.advanced;
  out.vector_mask = record.vector_mask;
  out.mask = std::move(pixel_mask);
  out.fill_cache = std::move(fill_cache);
  out.psd_blocks = std::move(blocks);
  auto style = effects(record.effects);
  if (!style) return std::unexpected(std::move(style.error()));
  out.effects = std::move(*style);

  if (record.video) {
    const manifest::VideoDataM& video = *record.video;
    marblewick_doc::video::VideoData data;
    data.frames.reserve(video.frames.size());
    for (const manifest::SurfaceM& frame : video.frames) {
      auto pixels = surface(frame);
      if (!pixels) return std::unexpected(std::move(pixels.error()));
      data.frames.push_back(std::move(*pixels));
    }
    if (video.original_frames) {
      if (video.original_frames->size() != video.frames.size()) {
        return corrupt<Layer>("video original frame count differs from edited frame count");
      }
      std::vector<Surface> originals;
      originals.reserve(video.original_frames->size());
      for (const manifest::SurfaceM& frame : *video.original_frames) {
        auto pixels = surface(frame);
        if (!pixels) return std::unexpected(std::move(pixels.error()));
        originals.push_back(std::move(*pixels));
      }
      data.original_frames = std::move(originals);
    }
    data.source = video.source;
    data.fps = video.fps;
    data.show_altered = video.show_altered;
    out.video = std::move(data);
  }
  if (record.xmp) out.xmp = marblewick_doc::SharedText{shared_text(*record.xmp)};
  return out;
}

}  // namespace marblewick_format::convert
