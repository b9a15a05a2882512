#pragma once
// Layer records and the layer and mask section: the layer rectangle, the
// layer info body (records, masks, blend-if ranges, names, blocks and the
// channel planes after them), read and written back byte for byte.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "libs/psd/compression.hpp"
#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"
#include "libs/psd/tagged.hpp"

namespace marblewick_psd::layer {

using error::PsdResult;

// A layer or mask rectangle as PSD stores it: top, left, bottom, right.
struct Rect {
  static constexpr std::uint64_t MAX_SIDE = 300000;

  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t right = 0;

  // The four values in the reader's byte order.
  static PsdResult<Rect> read(io::Reader& r);
  // (width, height) = (right - left, bottom - top), computed in 64 bits:
  // either negative is "rectangle has negative size", either above 300000
  // the limit "layer dimensions exceed 300000".
  PsdResult<std::pair<std::uint64_t, std::uint64_t>> size() const;
  // Appends the four values big-endian, in the stored order.
  void write(io::Bytes& out) const;

  bool operator==(const Rect&) const = default;
};

// One channel of a layer record: its id (0 and up colour channels in mode
// order, -1 transparency, -2 user mask, -3 real user mask) and its stored
// plane. No compression means the channel has no stored data.
struct ChannelData {
  std::int16_t id = 0;
  std::optional<compression::Compression> compression;
  io::Bytes data;  // after the 2-byte compression code

  // The decoded plane of `width` x `height` samples of `depth` bits. A
  // channel without data decodes to nothing when the plane is empty and is
  // "channel has no data" otherwise.
  PsdResult<io::Bytes> decode(std::uint64_t width, std::uint64_t height, std::uint16_t depth,
                              bool long_counts,
                              std::uint64_t budget = compression::MAX_DECODED_BYTES) const;

  bool operator==(const ChannelData&) const = default;
};

// The optional parameter part of a mask: its flags byte as stored and the
// values its bits 0 to 3 announce.
struct MaskParameters {
  std::uint8_t flags = 0;
  std::optional<std::uint8_t> user_density;    // bit 0
  std::optional<double> user_feather;          // bit 1
  std::optional<std::uint8_t> vector_density;  // bit 2
  std::optional<double> vector_feather;        // bit 3

  bool operator==(const MaskParameters&) const = default;
};

// The real user mask part: 18 bytes.
struct RealMask {
  std::uint8_t flags = 0;
  std::uint8_t background = 0;
  Rect rect;

  bool operator==(const RealMask&) const = default;
};

struct LayerMask {
  Rect rect;
  std::uint8_t default_color = 0;
  std::uint8_t flags = 0;  // bit 4: parameters present
  std::optional<MaskParameters> parameters;
  std::optional<RealMask> real;
  bool real_first = true;  // the real part stands before the parameters
  io::Bytes trailing;      // what follows the parsed parts (often 2 pad bytes)

  // The mask data (the bytes after its length field) parsed, or nothing
  // when it cannot be: the caller then keeps the bytes raw.
  static std::optional<LayerMask> parse(std::span<const std::uint8_t> data);
  // Whether the real part stands before the parameter part in `data`,
  // judged from where each reading would put its fields and padding.
  // Reads only inside `data`; never fails.
  static bool real_before_parameters(std::span<const std::uint8_t> data) noexcept;
  // Appends the parts in the stored order and the trailing bytes.
  void write(io::Bytes& out) const;

  bool operator==(const LayerMask&) const = default;
};

// Mask data that could not be parsed, kept whole.
struct RawMask {
  io::Bytes bytes;
  bool operator==(const RawMask&) const = default;
};

// No mask (length 0), a parsed mask, or raw bytes.
using MaskData = std::variant<std::monostate, LayerMask, RawMask>;

struct LayerRecord {
  Rect rect;
  std::vector<ChannelData> channels;  // in channel info order
  tagged::BlendKey blend = tagged::BlendKey::known(tagged::BlendMode::Normal);
  std::uint8_t opacity = 255;
  std::uint8_t clipping = 0;
  std::uint8_t flags = 0;
  std::uint8_t filler = 0;
  MaskData mask;
  io::Bytes blending_ranges;  // as stored
  io::Bytes pascal_name;      // the Pascal name's bytes, undecoded
  std::vector<tagged::TaggedBlock> blocks;
  io::Bytes extra_trailing;  // extra data after the last readable block

  // The first channel with `id`, decoded over its rectangle: -3 the real
  // mask's (else the parsed mask's, else the layer's), -2 the parsed
  // mask's (else the layer's), others the layer's. "layer has no channel
  // {}" when there is none.
  PsdResult<io::Bytes> decode_channel(std::int16_t id, std::uint16_t depth, bool long_counts,
                                      std::uint64_t budget = compression::MAX_DECODED_BYTES) const;
  // The first "luni" block that parses, else the Pascal name read as
  // UTF-8 or Latin-1.
  std::string name() const;
  // The first "lsct" block that parses, else the first "lsdk" that does.
  std::optional<tagged::SectionDivider> section_divider() const;
  // The divider's type (0 to 3, 4 for any other), 0 without a divider.
  std::uint32_t section_type() const;

  bool operator==(const LayerRecord&) const = default;
};

struct LayerInfo {
  // The most records a body can hold: 32767, or 32768 with merged
  // transparency, whose count -32768 has no positive 16-bit twin.
  static constexpr std::size_t MAX_RECORDS = 32767;
  static constexpr std::uint16_t MAX_CHANNELS_READ = 64;

  std::vector<LayerRecord> records;  // bottom layer first
  bool merged_transparency = false;  // the stored count was negative
  // None: the body ended with the standard padding (one zero byte after
  // an odd length). Otherwise exactly the bytes after the channel data.
  std::optional<io::Bytes> trailing;

  // The whole body or the first error; nothing partial.
  static PsdResult<LayerInfo> read_body(std::span<const std::uint8_t> body, bool psb);
  // Appends the body without its final padding.
  PsdResult<void> write_unpadded(io::Bytes& out, bool psb) const;
  // Appends the body, then the trailing bytes or the standard padding.
  PsdResult<void> write_body(io::Bytes& out, bool psb) const;
  // What write_unpadded() would append, counted without writing; the same
  // errors.
  PsdResult<std::uint64_t> unpadded_len(bool psb) const;
  // Makes the trailing bytes the zero bytes that bring the unpadded body
  // to a multiple of `align` (0 counts as 1).
  PsdResult<void> pad_to(bool psb, std::uint64_t align);

  bool operator==(const LayerInfo&) const = default;
};

struct BlendingRanges {
  // n + 1 pairs of 00 00 FF FF 00 00 FF FF: every value passes.
  static io::Bytes full(std::size_t channels);
};

}  // namespace marblewick_psd::layer
