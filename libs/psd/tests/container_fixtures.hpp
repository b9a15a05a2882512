#pragma once
// Hand-built layer info and files for the container tests: every record
// part in an unusual form the reader must keep (unknown blend keys,
// section types and compression codes, both mask part orders, raw masks,
// kept block padding, trailing bytes).

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "libs/psd/compression.hpp"
#include "libs/psd/file.hpp"
#include "libs/psd/layer.hpp"
#include "libs/psd/tagged.hpp"

namespace marblewick_psd::fixtures {

using Bytes = std::vector<std::uint8_t>;

inline tagged::Key key(std::string_view s) {
  return {std::uint8_t(s[0]), std::uint8_t(s[1]), std::uint8_t(s[2]), std::uint8_t(s[3])};
}

inline Bytes text(std::string_view s) { return {s.begin(), s.end()}; }

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes be32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

inline Bytes be16(std::uint16_t v) { return {std::uint8_t(v >> 8), std::uint8_t(v)}; }

inline tagged::TaggedBlock block(std::string_view k, Bytes data,
                                 std::optional<Bytes> padding = std::nullopt,
                                 std::string_view sig = "8BIM") {
  return {key(sig), key(k), std::move(data), std::move(padding)};
}

// A plane of `w` x `h` 8-bit samples, a gradient with flat runs.
inline Bytes plane(std::uint64_t w, std::uint64_t h, std::uint8_t seed) {
  Bytes out;
  for (std::uint64_t y = 0; y < h; ++y)
    for (std::uint64_t x = 0; x < w; ++x) out.push_back(std::uint8_t(seed + (x / 2) * 17 + y * 3));
  return out;
}

inline layer::ChannelData channel(std::int16_t id, compression::Compression::Kind kind,
                                  std::uint64_t w, std::uint64_t h, std::uint8_t seed,
                                  std::uint16_t depth = 8, bool psb = false) {
  const auto method = compression::Compression::from_code(kind);
  Bytes decoded;
  for (int i = 0; i < depth / 8; ++i) {
    const Bytes p = plane(w, h, std::uint8_t(seed + i));
    decoded.insert(decoded.end(), p.begin(), p.end());
  }
  // Samples of a wider depth: the plane's bytes, sample after sample.
  if (depth > 8) {
    Bytes wide(decoded.size());
    const std::uint64_t n = w * h;
    const int size = depth / 8;
    for (std::uint64_t s = 0; s < n; ++s)
      for (int b = 0; b < size; ++b) wide[s * size + b] = decoded[b * n + s];
    decoded = std::move(wide);
  }
  auto stored = compression::encode_planes(method, decoded, {1, w, h, depth, psb});
  return {id, method, stored.value()};
}

// Three records: a group (divider, layer, folder) bottom first, each part
// of a record in a form the reader must keep.
inline layer::LayerInfo rich_layer_info(std::uint16_t depth = 8, bool psb = false) {
  using compression::Compression;
  layer::LayerInfo info;
  info.merged_transparency = true;

  layer::LayerRecord divider;
  divider.pascal_name = text("</Layer group>");
  divider.blend = tagged::BlendKey::from_bytes(key("abcd"));  // unknown, kept
  divider.blocks = {tagged::TaggedBlock::section_divider(3, std::nullopt, std::nullopt)};
  divider.blending_ranges = layer::BlendingRanges::full(3);
  info.records.push_back(divider);

  layer::LayerRecord pixels;
  pixels.rect = {1, 2, 5, 7};
  pixels.channels = {channel(-1, Compression::Rle, 5, 4, 9, depth, psb),
                     channel(0, Compression::Raw, 5, 4, 1, depth, psb),
                     channel(1, Compression::Zip, 5, 4, 2, depth, psb),
                     channel(2, Compression::ZipPrediction, 5, 4, 3, depth, psb),
                     {-2, std::nullopt, {}},
                     {3, Compression::from_code(9), text("opaque")}};
  pixels.opacity = 200;
  pixels.clipping = 1;
  pixels.flags = 0x18;
  pixels.filler = 7;
  layer::LayerMask mask;  // 20 bytes: no real part, two pad bytes kept
  mask.rect = {0, 0, 3, 3};
  mask.default_color = 255;
  mask.flags = 0x02;
  mask.trailing = {0, 0};
  pixels.mask = mask;
  pixels.blending_ranges = layer::BlendingRanges::full(3);
  pixels.pascal_name = text("Caf\xE9");
  pixels.blocks = {tagged::TaggedBlock::unicode_name("Caf\xC3\xA9 \xF0\x9F\x98\x80"),
                   block("lyid", be32(42)),
                   block("xyzw", text("odd"), Bytes{}),       // odd body, no padding
                   block("shmd", text("abcd"), Bytes{0, 0}),  // two pad bytes kept
                   block("Lr16", text("long key"))};
  pixels.extra_trailing = {1, 2, 3, 4, 5};
  info.records.push_back(pixels);

  layer::LayerRecord folder;
  folder.pascal_name = text("Layer group");
  folder.blend = tagged::BlendKey::known(tagged::BlendMode::PassThrough);
  layer::LayerMask params_first;
  params_first.flags = 0x10;
  params_first.parameters = layer::MaskParameters{0x0B, 128, 2.5, std::nullopt, 0.25};
  params_first.real = layer::RealMask{0, 0, {0, 0, 256, 256}};
  params_first.real_first = false;
  folder.mask = params_first;
  folder.blocks = {tagged::TaggedBlock::section_divider(
      1, tagged::BlendKey::known(tagged::BlendMode::PassThrough), 1)};
  info.records.push_back(folder);

  layer::LayerRecord raw_mask;
  raw_mask.pascal_name = text("raw mask");
  raw_mask.mask = layer::RawMask{text("seventeen bytes!!")};
  raw_mask.blend = tagged::BlendKey::known(tagged::BlendMode::Luminosity);
  raw_mask.blocks = {tagged::TaggedBlock::section_divider(7, std::nullopt, std::nullopt)};
  info.records.push_back(raw_mask);
  return info;
}

}  // namespace marblewick_psd::fixtures

namespace marblewick_psd::fixtures {

// The stored merged planes of every header channel.
inline Bytes merged_planes(const header::Header& h, std::uint8_t seed) {
  Bytes decoded;
  const int size = h.depth / 8;
  for (std::uint16_t c = 0; c < h.channels; ++c) {
    const Bytes p = plane(h.width, h.height, std::uint8_t(seed + 40 * c));
    for (const std::uint8_t v : p)
      for (int b = 0; b < size; ++b) decoded.push_back(b == 0 ? v : std::uint8_t(v ^ b));
  }
  return decoded;
}

// An RGB file with transparency of 5 x 4 pixels: every section filled,
// resources in three signatures, the rich layer info (in the section, or
// for 16 and 32 bits in an "Lr16"/"Lr32" block at index 1), global blocks
// with kept and standard padding, a section tail and RLE merged planes.
inline file::PsdFile rich_file(std::uint16_t depth = 8, bool psb = false) {
  file::PsdFile f;
  f.header.large = psb;
  f.header.reserved = {0, 0, 0, 1, 0, 2};
  f.header.channels = 4;
  f.header.height = 4;
  f.header.width = 5;
  f.header.depth = depth;
  f.header.mode = header::ColorMode::from_code(3);
  f.color_mode_data = text("mode data");
  resources::ImageResource res;
  res.id = 1005;
  res.data = Bytes(16, 1);
  f.resources.push_back(res);
  res.signature = key("MeSa");
  res.id = 7000;
  res.name = text("odd");
  res.data = text("abc");
  f.resources.push_back(res);
  f.resources.push_back(resources::version_info_resource(true));
  f.layer_info = rich_layer_info(depth, psb);
  f.global_mask_info = Bytes{0, 1, 2, 3, 4};
  f.global_blocks = {block("Patt", text("pattern!")), block("Txt2", text("text"), Bytes{0, 0}),
                     block("lnk2", text("linked"))};
  if (depth != 8) {
    f.layer_block = file::LayerBlock{key(depth == 16 ? "Lr16" : "Lr32"), key("8BIM"), 1,
                                     std::nullopt};
  }
  f.section_tail = {1, 2, 3, 4, 5};
  const compression::PlaneLayout layout{f.header.channels, f.header.width, f.header.height, depth,
                                        psb};
  f.merged.compression = compression::Compression::from_code(1);
  f.merged.data =
      compression::encode_planes(f.merged.compression, merged_planes(f.header, 100), layout).value();
  return f;
}

}  // namespace marblewick_psd::fixtures
