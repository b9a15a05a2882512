#pragma once
// Manifest records back into a document: every copied value copied back,
// every surface record rebuilt from tiles fetched by hash, every blob hash
// turned back into shared bytes. On the way the loader enforces the
// format's structural limits (group nesting, tile positions, default-pixel
// size), decides whether the stored ids can be kept, and shares identical
// tiles between all the surfaces that name them.
//
// One loader serves one native document, or every state of one history
// archive (which empties the layer id map between documents and keeps the
// tile cache and the smart-object contents maps, so what the states share
// is loaded once).

#include "libs/color/color.hpp"
#include "libs/doc/channel.hpp"
#include "libs/doc/comps.hpp"
#include "libs/doc/document.hpp"
#include "libs/doc/layer.hpp"
#include "libs/doc/metadata.hpp"
#include "libs/doc/pattern.hpp"
#include "libs/doc/vector.hpp"
#include "libs/format/convert/sink.hpp"
#include "libs/format/lib.hpp"
#include "libs/raster/shared_tile.hpp"
#include "libs/raster/surface.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace marblewick_format::manifest {
struct ChannelM;
struct DocM;
struct EffectsM;
struct LayerCompM;
struct LayerM;
struct MaskM;
struct MetadataM;
struct NamedPathM;
struct PatternM;
struct SurfaceM;
}  // namespace marblewick_format::manifest

namespace marblewick_format::convert {

// Deepest group nesting below the top level, both saving and loading.
inline constexpr std::size_t kMaxGroupDepth = 100;

// LimitExceeded "layer groups nested deeper than 100".
FormatError too_deep();

// Bytes from hexadecimal text in either case; an odd length or any other
// character fails with Corrupt "bad hex `{}`" naming the whole text.
std::expected<std::vector<std::uint8_t>, FormatError> unhex(std::string_view text);

// A 4-byte PSD key or signature from its 8 hexadecimal digits: the unhex
// error, or Corrupt "bad 4-byte key `{}`" for any other decoded length.
std::expected<std::array<std::uint8_t, 4>, FormatError> key4(std::string_view text);

class Loader {
 public:
  // `keep_ids`: keep the stored ids where the id counter allows it; the
  // document step may clear it, never set it.
  Loader(Fetch& fetch, bool keep_ids) : fetch_(fetch), keep_ids_(keep_ids) {}

  bool keep_ids() const { return keep_ids_; }

  // A whole document record. With keep_ids set, the largest stored id (the
  // document's, every layer's and every smart object's contents id) decides
  // first: kept when the id counter can be raised past it by at most
  // 10,000,000, else keep_ids is cleared and everything gets fresh ids.
  // Then the layers, channels, metadata, paths, patterns and comps; slices
  // and variables follow the loaded layer ids.
  std::expected<marblewick_doc::Document, FormatError> document(const manifest::DocM& record);

  // A layer comp: each state's layer id mapped to its loaded layer, or
  // detached when no loaded layer had it; appearances' styles loaded.
  std::expected<marblewick_doc::comps::LayerComp, FormatError> comp(
      const manifest::LayerCompM& record);

  // One layer record at `depth` (0 for the top level): a group's children
  // first, then the layer itself. Deeper than kMaxGroupDepth fails with
  // LimitExceeded "layer groups nested deeper than 100".
  std::expected<marblewick_doc::Layer, FormatError> layer(const manifest::LayerM& record,
                                                          std::size_t depth);

  // One layer from its record and its group's already loaded children
  // (dropped for any other kind): the content, the pixel mask, the fill
  // cache and the PSD blocks, then the id (entered in the layer id map) and
  // the other fields.
  std::expected<marblewick_doc::Layer, FormatError> layer_with(
      const manifest::LayerM& record, std::vector<marblewick_doc::Layer> children);

  // A surface record: the default pixel decoded and checked against the
  // format, every tile placed after its position checks, fetched once per
  // hash and sample type and shared after that.
  std::expected<marblewick_raster::Surface, FormatError> surface(const manifest::SurfaceM& record);
  std::expected<std::optional<marblewick_raster::Surface>, FormatError> opt_surface(
      const std::optional<manifest::SurfaceM>& record);

  // An alpha or spot channel: its settings copied, the surface loaded.
  std::expected<marblewick_doc::AlphaChannel, FormatError> channel(const manifest::ChannelM& record);

  // The document's metadata: texts copied, EXIF, resources and global
  // blocks fetched (block signatures and keys through key4).
  std::expected<marblewick_doc::Metadata, FormatError> metadata(const manifest::MetadataM& record);

  // A saved path: copied, its raw PSD data fetched.
  std::expected<marblewick_doc::vector::NamedPath, FormatError> path(
      const manifest::NamedPathM& record);

  // A document pattern: its size checked (a side of 0 is corrupt, one above
  // 30000 a passed limit), then the surface loaded.
  std::expected<marblewick_doc::pattern::Pattern, FormatError> pattern(
      const manifest::PatternM& record);

  // A layer style: items copied, raw PSD data fetched.
  std::expected<marblewick_doc::Effects, FormatError> effects(const manifest::EffectsM& record);

  // Stored layer id to the id its loaded layer received. Empty it before
  // loading another document with the same loader.
  const std::unordered_map<std::uint64_t, std::uint64_t>& layer_ids() const { return layer_ids_; }
  void clear_layer_ids() { layer_ids_.clear(); }

  // A layer id that no loaded layer had, as comps and variables keep it: the
  // complement of min(id, 2^63 - 1), whose top bit is set, so it never
  // equals a real id.
  static std::uint64_t detached(std::uint64_t stored_id);
  // The loaded id of a stored layer id, or detached(stored_id).
  std::uint64_t mapped_or_detached(std::uint64_t stored_id) const;

 private:
  std::uint64_t fresh_or(std::uint64_t stored) const;
  std::expected<marblewick_doc::LayerMask, FormatError> mask(const manifest::MaskM& record);
  std::expected<SharedBytes, FormatError> opt_blob(
      const std::optional<std::string>& hash);
  std::expected<marblewick_doc::LayerContent, FormatError> content(
      const manifest::LayerM& record, std::vector<marblewick_doc::Layer> children);
  marblewick_doc::SmartContentsId contents_id(std::optional<std::uint64_t> stored,
                                              const marblewick_doc::SmartSource& source);

  Fetch& fetch_;
  bool keep_ids_;
  std::unordered_map<std::uint64_t, std::uint64_t> layer_ids_;
  std::unordered_map<std::uint64_t, std::uint64_t> contents_ids_;
  std::unordered_map<std::string, std::uint64_t> linked_contents_ids_;
  // Tiles loaded so far, by sample type and hash.
  std::map<std::pair<marblewick_color::SampleType, std::string>, marblewick_raster::SharedTile,
           std::less<>>
      tiles_;
};

}  // namespace marblewick_format::convert
