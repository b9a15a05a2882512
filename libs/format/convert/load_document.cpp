// The document-level steps of loading: the id decision, channels, metadata,
// saved paths, patterns, comps, and the references that follow loaded
// layer ids.

#include "libs/format/convert/load.hpp"

#include "libs/doc/ids.hpp"
#include "libs/format/manifest/channel.hpp"
#include "libs/format/manifest/comps.hpp"
#include "libs/format/manifest/document.hpp"
#include "libs/format/manifest/metadata.hpp"
#include "libs/format/manifest/path.hpp"
#include "libs/format/manifest/pattern.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <variant>

namespace marblewick_format::convert {

namespace manifest = marblewick_format::manifest;

namespace {

// Raises `largest` to every layer id and smart-object contents id of the
// list and its groups; a non-empty list deeper than the limit fails.
std::expected<void, FormatError> max_ids(const std::vector<manifest::LayerM>& layers,
                                         std::size_t depth, std::uint64_t& largest) {
  if (layers.empty()) return {};
  if (depth > kMaxGroupDepth) return std::unexpected(too_deep());
  for (const manifest::LayerM& layer : layers) {
    largest = std::max(largest, layer.id);
    if (const auto* smart = std::get_if<manifest::ContentM::Smart>(&layer.content.value)) {
      if (smart->contents_id) largest = std::max(largest, *smart->contents_id);
    } else if (const auto* group = std::get_if<manifest::ContentM::Group>(&layer.content.value)) {
      if (auto deeper = max_ids(group->children, depth + 1, largest); !deeper) return deeper;
    }
  }
  return {};
}

}  // namespace


std::expected<marblewick_doc::AlphaChannel, FormatError> Loader::channel(
    const manifest::ChannelM& record) {
  auto pixels = surface(record.surface);
  if (!pixels) return std::unexpected(std::move(pixels.error()));
  std::optional<marblewick_doc::SpotInk> spot;
  if (record.spot) spot = marblewick_doc::SpotInk{record.spot->first, record.spot->second};
  marblewick_doc::AlphaChannel out{
      .name = record.name, .surface = std::move(*pixels), .spot = std::move(spot)};
  out.color = record.color;
  out.opacity = record.opacity;
  out.indicates = record.indicates;
  return out;
}

std::expected<marblewick_doc::Metadata, FormatError> Loader::metadata(
    const manifest::MetadataM& record) {
  marblewick_doc::Metadata out;
  out.xmp = record.xmp;
  out.text = record.text;
  if (record.exif) {
    auto exif = fetch_.blob(*record.exif);
    if (!exif) return std::unexpected(std::move(exif.error()));
    out.exif = marblewick_doc::ByteBlock{std::move(*exif)};
  }
  for (const auto& [id, name, hash] : record.psd_resources) {
    auto bytes = fetch_.blob(hash);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    out.psd_resources.push_back({id, name, marblewick_doc::ByteBlock{std::move(*bytes)}});
  }
  for (const auto& [signature_text, key_text, hash] : record.psd_global_blocks) {
    auto signature = key4(signature_text);
    if (!signature) return std::unexpected(std::move(signature.error()));
    auto key = key4(key_text);
    if (!key) return std::unexpected(std::move(key.error()));
    auto bytes = fetch_.blob(hash);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    out.psd_global_blocks.push_back({*signature, *key, marblewick_doc::ByteBlock{std::move(*bytes)}});
  }
  return out;
}

std::expected<marblewick_doc::vector::NamedPath, FormatError> Loader::path(
    const manifest::NamedPathM& record) {
  auto raw = opt_blob(record.psd_raw);
  if (!raw) return std::unexpected(std::move(raw.error()));
  return marblewick_doc::vector::NamedPath{record.name, record.path, std::move(*raw)};
}

std::expected<marblewick_doc::pattern::Pattern, FormatError> Loader::pattern(
    const manifest::PatternM& record) {
  if (auto size = manifest::check_pattern_size(record); !size) {
    return std::unexpected(std::move(size.error()));
  }
  auto pixels = surface(record.surface);
  if (!pixels) return std::unexpected(std::move(pixels.error()));
  return marblewick_doc::pattern::Pattern{record.id, record.name, record.width, record.height,
                                          std::move(*pixels)};
}

std::expected<marblewick_doc::comps::LayerComp, FormatError> Loader::comp(
    const manifest::LayerCompM& record) {
  marblewick_doc::comps::LayerComp out;
  out.id = record.id;
  out.name = record.name;
  out.comment = record.comment;
  out.apply_visibility = record.apply_visibility;
  out.apply_position = record.apply_position;
  out.apply_appearance = record.apply_appearance;
  out.states.reserve(record.states.size());
  for (const manifest::CompStateM& state : record.states) {
    marblewick_doc::comps::CompLayerState loaded;
    loaded.layer = marblewick_doc::LayerId{mapped_or_detached(state.layer)};
    loaded.visible = state.visible;
    loaded.position = state.position;
    if (state.appearance) {
      auto style = effects(state.appearance->effects);
      if (!style) return std::unexpected(std::move(style.error()));
      loaded.appearance = marblewick_doc::comps::CompAppearance{
          state.appearance->opacity, state.appearance->fill_opacity, state.appearance->blend,
          std::move(*style)};
    }
    out.states.push_back(std::move(loaded));
  }
  return out;
}

std::expected<marblewick_doc::Document, FormatError> Loader::document(const manifest::DocM& record) {
  if (keep_ids_) {
    std::uint64_t largest = record.id;
    if (auto found = max_ids(record.layers, 0, largest); !found) {
      return std::unexpected(std::move(found.error()));
    }
    if (marblewick_doc::admit_stored_ids(largest) == marblewick_doc::StoredIds::Renumber) {
      keep_ids_ = false;
    }
  }
  marblewick_doc::Document doc;
  doc.layers.reserve(record.layers.size());
  for (const manifest::LayerM& layer_record : record.layers) {
    auto loaded = layer(layer_record, 0);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    doc.layers.push_back(std::move(*loaded));
  }
  for (const manifest::ChannelM& channel_record : record.channels) {
    auto loaded = channel(channel_record);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    doc.channels.push_back(std::move(*loaded));
  }
  if (record.quick_mask) {
    auto loaded = channel(*record.quick_mask);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    doc.quick_mask = std::move(*loaded);
  }

  auto loaded_metadata = metadata(record.metadata);
  if (!loaded_metadata) return std::unexpected(std::move(loaded_metadata.error()));
  doc.metadata = std::move(*loaded_metadata);
  for (const manifest::NamedPathM& path_record : record.paths) {
    auto loaded = path(path_record);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    doc.paths.push_back(std::move(*loaded));
  }
  for (const manifest::PatternM& pattern_record : record.patterns) {
    auto loaded = pattern(pattern_record);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    doc.patterns.push_back(std::move(*loaded));
  }
  for (const manifest::LayerCompM& comp_record : record.layer_comps) {
    auto loaded = comp(comp_record);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    doc.layer_comps.push_back(std::move(*loaded));
  }
  if (record.last_document_state) {
    auto loaded = comp(*record.last_document_state);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    doc.last_document_state = std::move(*loaded);
  }

  doc.slices = record.slices;
  for (marblewick_doc::slices::Slice& slice : doc.slices.list) {
    if (!slice.layer) continue;
    const auto it = layer_ids_.find(slice.layer->value);
    if (it != layer_ids_.end()) {
      slice.layer = marblewick_doc::LayerId{it->second};
      continue;
    }
    slice.layer.reset();
    if (slice.origin == marblewick_doc::slices::SliceOrigin::Layer) {
      slice.origin = marblewick_doc::slices::SliceOrigin::User;
    }
  }
  doc.variables = record.variables;
  if (!keep_ids_) {
    for (marblewick_doc::variables::VariableDef& def : doc.variables.defs) {
      def.layer = marblewick_doc::LayerId{mapped_or_detached(def.layer.value)};
    }
  }

  doc.id = marblewick_doc::DocId{fresh_or(record.id)};
  if (record.icc_profile) {
    auto profile = fetch_.blob(*record.icc_profile);
    if (!profile) return std::unexpected(std::move(profile.error()));
    doc.icc_profile = marblewick_doc::ByteBlock{std::move(*profile)};
  }
  auto selection = opt_surface(record.selection);
  if (!selection) return std::unexpected(std::move(selection.error()));
  doc.selection = std::move(*selection);
  doc.name = record.name;
  doc.width = record.size.width;
  doc.height = record.size.height;
  doc.resolution_dpi = record.resolution_dpi;
  doc.mode = record.mode;
  doc.depth = record.depth;
  doc.guides = record.guides;
  doc.ruler_origin = record.ruler_origin;
  doc.work_path = record.work_path;
  doc.clipping_path = record.clipping_path;
  doc.quick_mask_unselected = record.quick_mask_unselected;
  doc.color_table = record.color_table;
  doc.duotone = record.duotone;
  doc.global_light = record.global_light;
  doc.last_applied_comp = record.last_applied_comp;
  doc.measurement = record.measurement;
  doc.notes = record.notes;
  doc.text_styles = record.text_styles;
  doc.timeline = record.timeline;
  doc.file_encoding = record.file_encoding;
  return doc;
}

}  // namespace marblewick_format::convert
