#include "libs/psd/tiff/image_source.hpp"

#include <algorithm>

#include "libs/base/memory.hpp"
#include "libs/psd/tiff/transcode.hpp"

namespace marblewick_psd::tiff {

using error::Limit;

namespace {

constexpr tagged::Key kSig{'8', 'B', 'I', 'M'};
constexpr tagged::Key kGlobalMaskKey{'L', 'M', 's', 'k'};
constexpr std::string_view kUnknownOrder = "8BIM or MIB8 (PSD image source data block)";

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin());
}

// Which byte order the first four bytes of PSD data announce:
// little-endian for the reversed signatures, big-endian for the plain ones,
// else the invalid-signature error.
PsdResult<bool> little_endian_mark(std::span<const std::uint8_t> four) {
  if (starts_with(four, "MIB8") || starts_with(four, "46B8")) return true;
  if (starts_with(four, "8BIM") || starts_with(four, "8B64")) return false;
  return std::unexpected(PsdError::invalid_signature({four[0], four[1], four[2], four[3]},
                                                     kUnknownOrder));
}

bool all_zero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

PsdResult<ImageSourceData> ImageSourceData::from_bytes(std::span<const std::uint8_t> bytes,
                                                       std::uint64_t budget) {
  ImageSourceData out;
  if (starts_with(bytes, IMAGE_SOURCE_HEADER)) {
    out.large = false;
  } else if (starts_with(bytes, IMAGE_SOURCE_HEADER_LARGE)) {
    out.large = true;
  } else {
    return std::unexpected(PsdError::invalid(
        "not PSD image source data (required data block header is missing)"));
  }
  std::span<const std::uint8_t> data = bytes.subspan(IMAGE_SOURCE_HEADER.size());

  transcode::Converted converted;
  if (data.size() >= 4) {
    auto little = little_endian_mark(data.first(4));
    if (!little) return std::unexpected(little.error());
    if (*little) {
      auto big = transcode::transcode_blocks(data, out.large, true, false, budget);
      if (!big) return std::unexpected(big.error());
      converted = std::move(*big);
      data = converted.bytes;
      out.notes = std::move(converted.notes);
      out.little_endian = true;
    }
  }

  io::Reader r(data);
  auto read = tagged::read_blocks_with(r, out.large, 4, [](const tagged::TaggedBlock&, std::size_t) {
    return tagged::BlockStep::Keep;
  });
  if (!read) return std::unexpected(read.error());
  out.trailing = std::move(read->trailing);

  bool have_layers = false;
  for (tagged::TaggedBlock& block : read->blocks) {
    // A few zero bytes after a block are its padding, written back as such.
    if (block.padding && block.padding->size() <= 3 && all_zero(*block.padding))
      block.padding.reset();
    if (!have_layers && file::can_recover_layers(block.key)) {
      have_layers = true;
      out.layer_key = block.key;
      auto info = layer::LayerInfo::read_body(block.data, out.large);
      if (!info) return std::unexpected(info.error());
      out.layer_info = std::move(*info);
    } else if (!out.global_mask && block.key == kGlobalMaskKey) {
      out.global_mask = std::move(block.data);
    } else {
      out.blocks.push_back(std::move(block));
    }
  }
  return out;
}

ImageSourceData ImageSourceData::from_psd(const file::PsdFile& psd) {
  ImageSourceData out;
  if (psd.layer_block) {
    out.layer_key = psd.layer_block->key;
  } else if (psd.header.depth == 16) {
    out.layer_key = {'L', 'r', '1', '6'};
  } else if (psd.header.depth == 32) {
    out.layer_key = {'L', 'r', '3', '2'};
  }
  out.large = psd.header.large;
  out.layer_info = psd.layer_info;
  out.global_mask = psd.global_mask_info;
  out.blocks = psd.global_blocks;
  out.trailing = psd.section_tail;
  return out;
}

PsdResult<std::pair<io::Bytes, std::vector<std::string>>> ImageSourceData::to_bytes(
    bool little_endian_out, std::uint64_t budget) const {
  io::Bytes body;
  if (layer_info) {
    // The layer data dominates the tag: admit it before reserving.
    auto measured = layer_info->unpadded_len(large);
    if (!measured) return std::unexpected(measured.error());
    // The body, its trailing bytes or pad byte, and up to 3 zero bytes.
    const std::uint64_t reserve =
        *measured + (layer_info->trailing ? layer_info->trailing->size() : 1) + 3;
    if (reserve > budget || !marblewick_base::fits_in_memory(reserve))
      return std::unexpected(PsdError::limit(Limit::LayerDataMemory));
    io::Bytes layers;
    layers.reserve(reserve);
    if (auto ok = layer_info->write_body(layers, large); !ok) return std::unexpected(ok.error());
    layers.resize(layers.size() + io::padding_for(layers.size(), 4));
    body.reserve(reserve + 16);  // and the block's frame
    if (auto ok = tagged::TaggedBlock::write_parts(body, kSig, layer_key, layers, io::Bytes{}, large, 4);
        !ok)
      return std::unexpected(ok.error());
  }
  if (global_mask) {
    if (auto ok = tagged::TaggedBlock::write_parts(body, kSig, kGlobalMaskKey, *global_mask,
                                                   std::nullopt, large, 4);
        !ok)
      return std::unexpected(ok.error());
  }
  if (auto ok = tagged::write_blocks(body, blocks, large); !ok) return std::unexpected(ok.error());
  io::put_bytes(body, trailing);

  std::vector<std::string> notes;
  if (little_endian_out) {
    auto little = transcode::transcode_blocks(body, large, false, true, budget);
    if (!little) return std::unexpected(little.error());
    body = std::move(little->bytes);
    notes = std::move(little->notes);
  }
  io::Bytes out;
  out.reserve(IMAGE_SOURCE_HEADER.size() + body.size());
  io::put_bytes(out, as_bytes(large ? IMAGE_SOURCE_HEADER_LARGE : IMAGE_SOURCE_HEADER));
  io::put_bytes(out, body);
  return std::pair{std::move(out), std::move(notes)};
}

PsdResult<std::pair<std::vector<resources::ImageResource>, std::vector<std::string>>>
resources_from_bytes(std::span<const std::uint8_t> bytes, std::uint64_t budget) {
  transcode::Converted converted;
  std::vector<std::string> notes;
  if (bytes.size() >= 4) {
    auto little = little_endian_mark(bytes.first(4));
    if (!little) return std::unexpected(little.error());
    if (*little) {
      auto big = transcode::transcode_resources(bytes, true, false, budget);
      if (!big) return std::unexpected(big.error());
      converted = std::move(*big);
      bytes = converted.bytes;
      notes = std::move(converted.notes);
    }
  }
  std::vector<resources::ImageResource> out;
  io::Reader r(bytes);
  while (!r.at_end()) {
    if (r.remaining() < 12 && all_zero(r.rest())) break;  // padding
    auto res = resources::ImageResource::read(r);
    if (!res) return std::unexpected(res.error());
    out.push_back(std::move(*res));
  }
  return std::pair{std::move(out), std::move(notes)};
}

PsdResult<io::Bytes> resources_to_bytes(std::span<const resources::ImageResource> resources) {
  io::Bytes out;
  for (const resources::ImageResource& res : resources) {
    if (auto ok = res.write(out); !ok) return std::unexpected(ok.error());
  }
  return out;
}

}  // namespace marblewick_psd::tiff
