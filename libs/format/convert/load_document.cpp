// The document-level records of loading: channels, metadata, saved paths
// and patterns.

#include "libs/format/convert/load.hpp"

#include "libs/format/manifest/channel.hpp"
#include "libs/format/manifest/metadata.hpp"
#include "libs/format/manifest/path.hpp"
#include "libs/format/manifest/pattern.hpp"

#include <utility>

namespace marblewick_format::convert {

namespace manifest = marblewick_format::manifest;

std::expected<marblewick_doc::AlphaChannel, FormatError> Loader::channel(
    const manifest::ChannelM& record) {
  auto pixels = surface(record.surface);
  if (!pixels) return std::unexpected(std::move(pixels.error()));
  marblewick_doc::AlphaChannel out{.name = record.name, .surface = std::move(*pixels)};
  if (record.spot) out.spot = marblewick_doc::SpotInk{record.spot->first, record.spot->second};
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

}  // namespace marblewick_format::convert
