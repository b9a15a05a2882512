#pragma once
// The manifest's layer record: one layer's properties, masks, style and
// content. A group's children sit inside its content record, bottom first,
// so the records nest like the document's layer tree.
//
// Written keys: 1 to 17 always (absent values as null, no PSD blocks as
// []), "excluded_channels", "blend_if" and "advanced" only when they differ
// from their defaults, "video" always, "xmp" only when present. Read from
// an object or from an array of the 22 values in this order; the array may
// stop after "fill_cache", where only defaulted positions follow.

#include "libs/base/json/fields.hpp"
#include "libs/color/blend.hpp"
#include "libs/doc/advanced.hpp"
#include "libs/doc/blend_if.hpp"
#include "libs/doc/layer_settings.hpp"
#include "libs/doc/vector.hpp"
#include "libs/format/manifest/content.hpp"
#include "libs/format/manifest/effects.hpp"
#include "libs/format/manifest/mask.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_format::manifest {

// A preserved PSD block: its four key bytes as 8 lowercase hexadecimal
// digits ("6c736374" for "lsct") and the hash of the blob holding its data.
using PsdBlockM = std::pair<std::string, std::string>;

struct LayerM {
  std::uint64_t id = 0;  // as saved; the loader may renumber
  std::string name;
  bool visible = true;
  marblewick_doc::Locks locks;
  marblewick_color::blend::BlendMode blend = marblewick_color::blend::BlendMode::Normal;
  float opacity = 1.0f;
  float fill_opacity = 1.0f;
  bool clipped = false;
  std::optional<MaskM> mask;
  std::optional<marblewick_doc::vector::VectorMask> vector_mask;
  EffectsM effects;
  marblewick_doc::LabelColor label = marblewick_doc::LabelColor::None;
  ContentM content;
  std::vector<PsdBlockM> psd_blocks;
  std::optional<std::uint32_t> psd_id;
  std::optional<FillCacheM> fill_cache;
  std::optional<std::uint64_t> link_group;
  std::uint32_t excluded_channels = 0;  // bit k: colour channel k takes no part
  marblewick_doc::blend_if::BlendIf blend_if;
  marblewick_doc::advanced::AdvancedBlending advanced;
  std::optional<VideoDataM> video;
  std::optional<std::string> xmp;

  bool operator==(const LayerM&) const = default;

  static constexpr std::string_view json_name = "LayerM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using marblewick_doc::advanced::AdvancedBlending;
    using marblewick_doc::blend_if::BlendIf;
    return json::Fields{
        json::required("id", &LayerM::id),
        json::required("name", &LayerM::name),
        json::required("visible", &LayerM::visible),
        json::required("locks", &LayerM::locks),
        json::required("blend", &LayerM::blend),
        json::required("opacity", &LayerM::opacity),
        json::required("fill_opacity", &LayerM::fill_opacity),
        json::required("clipped", &LayerM::clipped),
        json::optional("mask", &LayerM::mask).required_in_array(),
        json::optional("vector_mask", &LayerM::vector_mask),
        json::required("effects", &LayerM::effects),
        json::required("label", &LayerM::label),
        json::required("content", &LayerM::content),
        json::required("psd_blocks", &LayerM::psd_blocks),
        json::optional("psd_id", &LayerM::psd_id).required_in_array(),
        json::optional("fill_cache", &LayerM::fill_cache).required_in_array(),
        json::optional("link_group", &LayerM::link_group),
        json::with_default("excluded_channels", &LayerM::excluded_channels)
            .skip_when([](std::uint32_t bits) { return bits == 0; }),
        json::with_default("blend_if", &LayerM::blend_if)
            .skip_when([](const BlendIf& ranges) { return ranges.is_default(); }),
        json::with_default("advanced", &LayerM::advanced)
            .skip_when([](const AdvancedBlending& options) { return options == AdvancedBlending{}; }),
        json::optional("video", &LayerM::video),
        json::optional("xmp", &LayerM::xmp)
            .skip_when([](const std::optional<std::string>& xmp) { return !xmp; }),
    };
  }
};

}  // namespace marblewick_format::manifest
