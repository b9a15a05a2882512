// Surface fingerprints and the layer identity stream.

#include "libs/compose/layer_identity.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "libs/compose/debug_text.hpp"
#include "libs/compose/key_hash.hpp"
#include "libs/base/num_text.hpp"

namespace marblewick_compose::layer_identity {
namespace {

using marblewick_base::SipHasher13;
using marblewick_doc::Layer;
namespace kh = key_hash;

// One stored tile's share of the tile sum: its serial mixed with its
// position (column from bit 40, row from bit 8), spread by the 64-bit
// golden-ratio multiplier.
std::uint64_t tile_share(std::uint64_t serial, marblewick_geom::TileCoord pos) {
  const std::uint64_t tx = static_cast<std::uint32_t>(pos.tx);
  const std::uint64_t ty = static_cast<std::uint32_t>(pos.ty);
  const std::uint64_t z = serial ^ ((tx << 40) | (ty << 8));
  const std::uint64_t b = z * 0x9E3779B97F4A7C15ULL;
  return b ^ (b >> 29);
}

// The layer style: master switch, items and reference point (the PSD bytes
// it came from do not change what it draws).
std::string effects_text(const marblewick_doc::Effects& effects) {
  std::string text = effects.enabled ? "{enabled:true,items:" : "{enabled:false,items:";
  text += debug_text(effects.items);
  text += ",reference:";
  if (effects.reference) {
    text += '[';
    text += marblewick_base::num_text::debug(effects.reference->first);
    text += ',';
    text += marblewick_base::num_text::debug(effects.reference->second);
    text += ']';
  } else {
    text += "null";
  }
  text += '}';
  return text;
}

void put_surface(SipHasher13& h, const marblewick_raster::Surface* surface, TileVisitor visit) {
  kh::put_u64(h, surface ? surface_fp(*surface, visit) : 0);
}

void put_content(const Layer& layer, SipHasher13& h, TileVisitor visit) {
  std::visit(
      [&](const auto& content) {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, marblewick_doc::Raster>) {
          put_surface(h, &content.surface, visit);
        } else if constexpr (std::is_same_v<T, marblewick_doc::Group>) {
          for (const Layer& child : content.children) {
            kh::put_bool(h, child.visible);
            kh::put_f32(h, child.opacity);
            kh::put_bool(h, child.clipped);
            kh::put_text(h, marblewick_color::blend::to_name(child.blend));
            layer_identity(child, h, visit);
          }
          kh::put_text(h, debug_text(content.artboard));
        } else if constexpr (std::is_same_v<T, marblewick_doc::adjust::Adjustment>) {
          kh::put_text(h, debug_text(content));
        } else if constexpr (std::is_same_v<T, marblewick_doc::Fill>) {
          kh::put_text(h, debug_text(content));
          // Cached pixels count only while they still show this fill.
          if (layer.fill_cache && layer.fill_cache->fill == content) {
            put_surface(h, &layer.fill_cache->surface, visit);
          }
        } else {
          // Text, shape and smart object: their rendered cache, or 0.
          put_surface(h, content.cache ? &*content.cache : nullptr, visit);
        }
      },
      layer.content);
}

}  // namespace

std::uint64_t surface_fp(const marblewick_raster::Surface& surface, TileVisitor visit) {
  SipHasher13 h;
  const marblewick_color::PixelFormat& format = surface.format();
  kh::put_u64(h, static_cast<std::uint64_t>(format.mode));
  kh::put_u64(h, static_cast<std::uint64_t>(format.sample));
  kh::put_bool(h, format.alpha);
  for (const float sample : surface.default_pixel()) kh::put_f32(h, sample);
  // A wrapping sum: the order of the tiles does not enter, their positions do.
  std::uint64_t sum = surface.tiles().size();
  for (const auto& [pos, tile] : surface.tiles()) {
    visit(tile);
    sum += tile_share(tile.serial(), pos);
  }
  kh::put_u64(h, sum);
  return h.finish();
}

void layer_identity(const Layer& layer, SipHasher13& h, TileVisitor visit) {
  kh::put_u64(h, layer.id.value);
  kh::put_f32(h, layer.fill_opacity);
  put_content(layer, h, visit);
  if (layer.mask) {
    put_surface(h, &layer.mask->surface, visit);
    kh::put_bool(h, layer.mask->enabled);
    kh::put_f32(h, layer.mask->density);
    kh::put_f32(h, layer.mask->feather);
  }
  if (layer.vector_mask) kh::put_text(h, debug_text(*layer.vector_mask));
  kh::put_text(h, effects_text(layer.effects));
  const marblewick_doc::advanced::AdvancedBlending& adv = layer.advanced;
  kh::put_u64(h, static_cast<std::uint64_t>(adv.knockout));
  kh::put_bool(h, adv.blend_interior);
  kh::put_bool(h, adv.blend_clipped);
  kh::put_bool(h, adv.transparency_shapes);
  kh::put_bool(h, adv.layer_mask_hides_effects);
  kh::put_bool(h, adv.vector_mask_hides_effects);
  // Blend-if levels are 8-bit; each enters widened to 16 bits. A list of
  // neutral entries blends as no list, so it enters as none.
  if (layer.blend_if.is_default()) {
    kh::put_u64(h, 0);
  } else {
    kh::put_u64(h, layer.blend_if.ranges.size());
    for (const marblewick_doc::blend_if::BlendIfEntry& entry : layer.blend_if.ranges) {
      for (const marblewick_doc::blend_if::BlendRange& range : entry) {
        kh::put_u16(h, range.black.first);
        kh::put_u16(h, range.black.second);
        kh::put_u16(h, range.white.first);
        kh::put_u16(h, range.white.second);
      }
    }
  }
  kh::put_u8(h, 0xFE);
}

}  // namespace marblewick_compose::layer_identity
