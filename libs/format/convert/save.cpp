#include "libs/format/convert/save.hpp"

#include "libs/base/blake3.hpp"
#include "libs/format/convert/load.hpp"

#include <fmt/format.h>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_format::convert {

namespace doc = marblewick_doc;
namespace m = manifest;

namespace {

// The hash of raw data kept for export; none when there is none or it is
// empty.
std::optional<std::string> raw_blob(const SharedBytes& bytes, Sink& sink) {
  if (!bytes || bytes->empty()) return std::nullopt;
  return sink.blob(bytes);
}

// A buffer that is always stored (an embedded file), empty or not.
std::string whole_blob(const SharedBytes& bytes, Sink& sink) {
  static const SharedBytes empty = std::make_shared<const std::vector<std::uint8_t>>();
  return sink.blob(bytes ? bytes : empty);
}

std::optional<m::SurfaceM> opt_surface_m(const std::optional<marblewick_raster::Surface>& surface,
                                         Sink& sink) {
  if (!surface) return std::nullopt;
  return surface_m(*surface, sink);
}

m::MaskM mask_m(const doc::LayerMask& mask, Sink& sink) {
  return m::MaskM{.surface = surface_m(mask.surface, sink),
                  .enabled = mask.enabled,
                  .linked = mask.linked,
                  .density = mask.density,
                  .feather = mask.feather};
}

m::EffectsM effects_m(const doc::Effects& effects, Sink& sink) {
  return m::EffectsM{.enabled = effects.enabled,
                     .items = effects.items,
                     .psd_raw = raw_blob(effects.psd_raw, sink),
                     .reference = effects.reference};
}

m::ContentM::Kinds content_m(const doc::LayerContent& content, Sink& sink) {
  using Kinds = m::ContentM::Kinds;
  return std::visit(
      [&](const auto& c) -> Kinds {
        using C = std::remove_cvref_t<decltype(c)>;
        if constexpr (std::is_same_v<C, doc::Raster>) {
          return m::ContentM::Raster{.surface = surface_m(c.surface, sink)};
        } else if constexpr (std::is_same_v<C, doc::Group>) {
          m::ContentM::Group group;
          group.children.reserve(c.children.size());
          for (const doc::Layer& child : c.children) group.children.push_back(layer_m(child, sink));
          group.expanded = c.expanded;
          group.artboard = c.artboard;
          return group;
        } else if constexpr (std::is_same_v<C, doc::adjust::Adjustment>) {
          return m::ContentM::Adjustment{.adjustment = c};
        } else if constexpr (std::is_same_v<C, doc::Fill>) {
          return m::ContentM::Fill{.fill = c};
        } else if constexpr (std::is_same_v<C, doc::TextLayer>) {
          return m::ContentM::Text{.text = c.text,
                                   .font_family = c.font_family,
                                   .size_pt = c.size_pt,
                                   .color = c.color,
                                   .transform = c.transform,
                                   .cache = opt_surface_m(c.cache, sink),
                                   .psd_raw = raw_blob(c.psd_raw, sink),
                                   .runs = c.runs,
                                   .paragraphs = c.paragraphs,
                                   .shape = c.shape,
                                   .orientation = c.orientation,
                                   .antialias = c.antialias,
                                   .warp = c.warp};
        } else if constexpr (std::is_same_v<C, doc::vector::ShapeLayer>) {
          return m::ContentM::Shape{.fill = c.fill,
                                    .cache = opt_surface_m(c.cache, sink),
                                    .psd_raw = raw_blob(c.psd_raw, sink),
                                    .path = c.path,
                                    .stroke = c.stroke,
                                    .live = c.live,
                                    .density = c.density,
                                    .feather = c.feather};
        } else {
          static_assert(std::is_same_v<C, doc::SmartObject>);
          m::SmartSourceM source;
          if (const auto* embedded = std::get_if<doc::SmartEmbedded>(&c.source)) {
            source.value = m::SmartSourceM::Embedded{
                .file_name = embedded->file_name, .blob = whole_blob(embedded->blob.data, sink)};
          } else {
            source.value = m::SmartSourceM::Linked{.path = std::get<doc::SmartLinked>(c.source).path};
          }
          std::optional<m::MaskM> filter_mask;
          if (c.filter_mask) filter_mask = mask_m(*c.filter_mask, sink);
          return m::ContentM::Smart{
              .contents_id = c.contents_id.value,
              .source = std::move(source),
              .transform = c.transform,
              .smart_filters = c.smart_filters,
              .cache = opt_surface_m(c.cache, sink),
              .psd_raw = c.psd_raw ? raw_blob(c.psd_raw->data, sink) : std::nullopt,
              .filters_enabled = c.filters_enabled,
              .filter_mask = std::move(filter_mask),
              .warp = c.warp,
              .stack_mode = c.stack_mode,
              .perspective = c.perspective};
        }
      },
      content);
}

std::vector<m::SurfaceM> surfaces_m(const std::vector<marblewick_raster::Surface>& surfaces,
                                    Sink& sink) {
  std::vector<m::SurfaceM> out;
  out.reserve(surfaces.size());
  for (const auto& surface : surfaces) out.push_back(surface_m(surface, sink));
  return out;
}

}  // namespace

std::string hex(std::span<const std::uint8_t> bytes) { return marblewick_base::hex_lower(bytes); }

m::SurfaceM surface_m(const marblewick_raster::Surface& surface, Sink& sink) {
  m::SurfaceM out{.format = surface.format(), .default_pixel = hex(surface.default_bytes()), .tiles = {}};
  out.tiles.reserve(surface.tiles().size());
  // The tile map is ordered by column, then row.
  for (const auto& [pos, tile] : surface.tiles()) {
    out.tiles.push_back({.tx = pos.tx, .ty = pos.ty, .hash = sink.tile(surface.format(), tile)});
  }
  return out;
}

m::LayerM layer_m(const doc::Layer& layer, Sink& sink) {
  m::LayerM out;
  out.content.value = content_m(layer.content, sink);
  out.id = layer.id.value;
  out.name = layer.name;
  out.visible = layer.visible;
  out.locks = layer.locks;
  out.blend = layer.blend;
  out.opacity = layer.opacity;
  out.fill_opacity = layer.fill_opacity;
  out.clipped = layer.clipped;
  if (layer.mask) out.mask = mask_m(*layer.mask, sink);
  out.vector_mask = layer.vector_mask;
  out.effects = effects_m(layer.effects, sink);
  out.label = layer.label;
  out.psd_blocks.reserve(layer.psd_blocks.size());
  for (const doc::PsdBlock& block : layer.psd_blocks) {
    out.psd_blocks.emplace_back(hex(block.first), whole_blob(block.second.data, sink));
  }
  out.psd_id = layer.psd_id;
  if (layer.fill_cache) {
    out.fill_cache = m::FillCacheM{.fill = layer.fill_cache->fill,
                                   .surface = surface_m(layer.fill_cache->surface, sink)};
  }
  out.link_group = layer.link_group;
  out.excluded_channels = layer.excluded_channels;
  out.blend_if = layer.blend_if;
  out.advanced = layer.advanced;
  if (layer.video) {
    const doc::video::VideoData& video = *layer.video;
    m::VideoDataM v;
    v.frames = surfaces_m(video.frames, sink);
    if (video.original_frames) v.original_frames = surfaces_m(*video.original_frames, sink);
    v.source = video.source;
    v.fps = video.fps;
    v.show_altered = video.show_altered;
    out.video = std::move(v);
  }
  if (layer.xmp && layer.xmp->text) out.xmp = *layer.xmp->text;
  return out;
}

m::LayerCompM comp_m(const doc::comps::LayerComp& comp, Sink& sink) {
  m::LayerCompM out{.id = comp.id,
                    .name = comp.name,
                    .comment = comp.comment,
                    .apply_visibility = comp.apply_visibility,
                    .apply_position = comp.apply_position,
                    .apply_appearance = comp.apply_appearance,
                    .states = {}};
  out.states.reserve(comp.states.size());
  for (const doc::comps::CompLayerState& state : comp.states) {
    m::CompStateM s{.layer = state.layer.value,
                    .visible = state.visible,
                    .position = state.position,
                    .appearance = std::nullopt};
    if (state.appearance) {
      s.appearance = m::CompAppearanceM{.blend = state.appearance->blend,
                                        .opacity = state.appearance->opacity,
                                        .fill_opacity = state.appearance->fill_opacity,
                                        .effects = effects_m(state.appearance->effects, sink)};
    }
    out.states.push_back(std::move(s));
  }
  return out;
}

m::ChannelM channel_m(const doc::AlphaChannel& channel, Sink& sink) {
  m::ChannelM out;
  out.name = channel.name;
  out.surface = surface_m(channel.surface, sink);
  if (channel.spot) out.spot = std::pair{channel.spot->color, channel.spot->solidity};
  out.color = channel.color;
  out.opacity = channel.opacity;
  out.indicates = channel.indicates;
  return out;
}

m::DocM document_m(const doc::Document& d, Sink& sink) {
  m::DocM out;
  out.id = d.id.value;
  out.name = d.name;
  out.size = {d.width, d.height};
  out.resolution_dpi = d.resolution_dpi;
  out.mode = d.mode;
  out.depth = d.depth;
  if (d.icc_profile && d.icc_profile->data) out.icc_profile = sink.blob(d.icc_profile->data);
  out.layers.reserve(d.layers.size());
  for (const doc::Layer& layer : d.layers) out.layers.push_back(layer_m(layer, sink));
  for (const doc::AlphaChannel& channel : d.channels) out.channels.push_back(channel_m(channel, sink));
  out.guides = d.guides;
  out.ruler_origin = d.ruler_origin;
  out.selection = opt_surface_m(d.selection, sink);

  const doc::Metadata& meta = d.metadata;
  out.metadata.xmp = meta.xmp;
  if (meta.exif) out.metadata.exif = raw_blob(meta.exif->data, sink);
  out.metadata.text = meta.text;
  for (const doc::PsdResource& r : meta.psd_resources) {
    out.metadata.psd_resources.emplace_back(r.id, r.name, whole_blob(r.data.data, sink));
  }
  for (const doc::PsdGlobalBlock& b : meta.psd_global_blocks) {
    out.metadata.psd_global_blocks.emplace_back(hex(b.signature), hex(b.key),
                                                whole_blob(b.data.data, sink));
  }

  out.global_light = d.global_light;
  for (const doc::vector::NamedPath& path : d.paths) {
    out.paths.push_back({.name = path.name, .path = path.path, .psd_raw = raw_blob(path.psd_raw, sink)});
  }
  out.work_path = d.work_path;
  out.clipping_path = d.clipping_path;
  if (d.quick_mask) out.quick_mask = channel_m(*d.quick_mask, sink);
  out.quick_mask_unselected = d.quick_mask_unselected;
  for (const doc::pattern::Pattern& p : d.patterns) {
    out.patterns.push_back({.id = p.id,
                            .name = p.name,
                            .width = p.width,
                            .height = p.height,
                            .surface = surface_m(p.surface, sink)});
  }
  out.color_table = d.color_table;
  out.duotone = d.duotone;
  for (const doc::comps::LayerComp& comp : d.layer_comps) out.layer_comps.push_back(comp_m(comp, sink));
  out.last_applied_comp = d.last_applied_comp;
  if (d.last_document_state) out.last_document_state = comp_m(*d.last_document_state, sink);
  out.variables = d.variables;
  out.timeline = d.timeline;
  out.file_encoding = d.file_encoding;
  out.measurement = d.measurement;
  out.notes = d.notes;
  out.text_styles = d.text_styles;
  out.slices = d.slices;
  return out;
}

namespace check_nesting {

bool too_deep_at(const doc::Layer& layer, std::size_t depth) {
  const auto* group = std::get_if<doc::Group>(&layer.content);
  if (!group) return false;
  if (depth + 1 > kMaxGroupDepth && !group->children.empty()) return true;
  for (const doc::Layer& child : group->children) {
    if (too_deep_at(child, depth + 1)) return true;
  }
  return false;
}

std::expected<void, FormatError> check(const doc::Document& document) {
  for (const doc::Layer& layer : document.layers) {
    if (too_deep_at(layer, 0)) {
      return std::unexpected(
          FormatError::limit_exceeded(fmt::format("layer groups nested deeper than {}", kMaxGroupDepth)));
    }
  }
  return {};
}

}  // namespace check_nesting

}  // namespace marblewick_format::convert
