#pragma once
// Byte-order conversion of the PSD data a layered TIFF carries (the
// image source data's tagged blocks with the layer and mask information,
// and the image resources of the PSD resources tag). A little-endian TIFF
// stores every number of those structures little-endian and every
// four-character code byte-reversed ("8BIM" as "MIB8"); the PSD readers
// and writers know only the big-endian layout. A `Tx` rewrites the data
// structure by structure into the other order, recomputing the lengths of
// what it rewrote, so that reading goes little → big and writing a
// little-endian file goes big → little.
//
// Every operation reads from `src` in the source order and appends to
// `out` in the target order. Numbers of 2, 4 and 8 bytes are swapped when
// the orders differ; single bytes, byte strings, text ids and pixel data
// are copied as stored. A code's canonical form is the way it reads in a
// big-endian PSD, and every decision on a code compares that form.
//
// Blocks the transcoder cannot convert are kept as stored or dropped,
// each with a warning text (see blocks()); everything else that fails is
// a PsdError, after which `out` holds a partial structure and the caller
// drops it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "libs/base/function_ref.hpp"
#include "libs/psd/compression.hpp"
#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::tiff::transcode {

using error::PsdError;
using error::PsdResult;
using Status = PsdResult<void>;
// A four-character code in its canonical (big-endian) form.
using Code = std::array<std::uint8_t, 4>;

// The code spelt by four characters: code("8BIM").
constexpr Code code(const char (&text)[5]) noexcept {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
          static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

// The rows of a plane from its rectangle's top and bottom: bottom − top on
// signed 32-bit values, 0 when bottom is above top, 2147483647 when the
// difference does not fit.
std::uint64_t row_count(std::int32_t top, std::int32_t bottom) noexcept;

// The nesting limit shared by tagged blocks, descriptors and value lists.
inline constexpr std::uint64_t MAX_DEPTH = 64;

class Tx {
 public:
  // The work done inside a nested region, on the nested transcoder.
  using Body = marblewick_base::FunctionRef<Status(Tx&)>;

  // A transcoder over `input` without room reserved ahead.
  Tx(std::span<const std::uint8_t> input, bool from_le, bool to_le, bool psb) noexcept;
  // A transcoder whose output has room for as many bytes as the input
  // holds, admitted first: an input above `budget`, or one the machine
  // has no memory for, is the limit "not enough memory for the layer data".
  static PsdResult<Tx> with_room(std::span<const std::uint8_t> input, bool from_le, bool to_le,
                                 bool psb,
                                 std::uint64_t budget = compression::MAX_DECODED_BYTES);

  io::Bytes out;                      // what has been written, in the target order
  std::vector<std::string> warnings;  // in the order met
  io::Reader src;                     // the input slice, in the source order
  std::uint64_t depth = 0;            // blocks, descriptors and value lists around us
  bool from_le = false;
  bool to_le = false;
  bool psb = false;  // 8-byte lengths of the long keys and channels, 4-byte RLE counts

  // ---- Primitives: each reads one item and appends it converted. Short
  // input is the unexpected end at the item's start.
  PsdResult<std::uint8_t> u8();
  PsdResult<std::uint16_t> u16();
  PsdResult<std::int32_t> i32();
  Status f32();
  // Any 8-byte number (doubles, 64-bit integers and lengths), as its bits.
  PsdResult<std::uint64_t> f64();
  // A four-character code; returns the canonical form.
  PsdResult<Code> key();
  Status raw(std::uint64_t n);
  // Everything left, unchanged; never fails.
  void rest();
  Status u16s(std::uint64_t n);
  Status i32s(std::uint64_t n);
  Status f64s(std::uint64_t n);
  // Up to `n` 16-bit numbers, stopping quietly when fewer than 2 bytes
  // remain; returns how many were converted.
  std::uint64_t u16s_upto(std::uint64_t n);
  // Whole numbers up to the end; a last partial number is copied.
  void u16s_to_end();
  void u32s_to_end();
  // A length byte, the bytes and the padding that makes 1 + length a
  // multiple of `align` (1, 2 or 4), all copied as stored.
  Status pascal(std::uint32_t align);
  // A u32 count and that many UTF-16 units; the units' bytes are checked
  // before any is read.
  Status unicode();
  // A u32 length; then that many text bytes, or a code when it is 0.
  Status id();
  // A display name (unicode) and a class id (id).
  Status class_();

  // ---- Channel data.
  // `n` RLE row byte counts (4 bytes each with `psb`, else 2), stopping
  // quietly where fewer bytes remain than one count.
  void rle_counts(std::uint64_t n);
  // A u16 compression method; for RLE (1) the row counts of `rows` rows,
  // 4-byte counts with `force_long`; then the pixel data as stored.
  Status channel_data(std::uint64_t rows, bool force_long);

  // ---- Length-prefixed regions: the length is read, a placeholder
  // written, `f` runs on a nested transcoder over the body, what it left is
  // copied, and the placeholder receives the length written.
  // A 32-bit length that does not count itself.
  Status sized_region(Body f);
  // A 32-bit length that counts its own four bytes.
  Status sized_region_counting(Body f);
  // An 8-byte length, never limited.
  Status long_region(Body f);
  // Runs `f` on a transcoder over `slice` (same orders and layout, the
  // given depth) that appends to this one's output; its warnings join ours
  // when `f` succeeds. Nothing is copied after `f`.
  Status nested(io::Reader slice, std::uint64_t nested_depth, Body f);
  // Appends, or writes over a placeholder at `at`, an n-byte number in the
  // target order.
  void put_number(std::uint64_t v, std::uint64_t n);
  void patch_number(std::uint64_t at, std::uint64_t v, std::uint64_t n);

  // ---- Action descriptors, converted value by value.
  Status descriptor();
  Status versioned_descriptor();
  Status value();
  Status reference_item();
  // A u16 version and a versioned descriptor that a little-endian file may
  // store big-endian (type-layer text and warp data). On failure nothing
  // is consumed or written.
  Status type_descriptor(std::uint8_t version);
  // Whether the rest of the slice is a versioned descriptor, optionally
  // after a u32, followed by at most three zero bytes; converted when it
  // is, otherwise position and output are left as they were.
  bool descriptor_shaped();

  // ---- Structured block bodies.
  Status type_layer();
  Status annotations();
  Status gradient_map();
  Status curves();
  // 26-byte path records while at least 26 bytes remain.
  Status path_records();
  Status metadata_setting();
  Status linked_layers();
  Status patterns();
  Status pattern();

  // ---- Effect blocks.
  Status legacy_effects();
  Status filter_effects();
  // An 8-byte length and channel data with 4-byte RLE counts.
  Status effects_plane(std::uint64_t rows);

  // ---- Layers and tagged blocks.
  // The body of a "Layr", "Lr16" or "Lr32" block.
  Status layer_info();
  // A list of tagged blocks up to the end of the slice.
  Status blocks();

 private:
  Tx(io::Reader src, bool from_le, bool to_le, bool psb, std::uint64_t depth,
     io::Bytes out) noexcept;

  // Reads an n-byte number and appends it in the target order.
  PsdResult<std::uint64_t> number(std::uint64_t n);
  // The three region forms.
  Status region(std::uint64_t field_bytes, bool counts_itself, Body f);
  void rle_counts_sized(std::uint64_t n, bool long_counts);
  // The layer mask data and one legacy effect body.
  Status layer_mask(std::uint64_t& user_rows, std::uint64_t& real_rows);
  Status legacy_effect(Code effect_key);
  Status filter_effects_item_body();
  Status linked_layer();
  Status pattern_channels();
  // The converter of one tagged block's body, or false when `key` has none.
  bool block_converter(Code key, Status& result);
  Status kept_le_block();
  Status metadata_item_data(Code item_key);
};

// The result of a whole conversion: the bytes in the target order and the
// warnings of blocks kept as stored or dropped.
struct Converted {
  io::Bytes bytes;
  std::vector<std::string> notes;
};

// Converts a list of tagged blocks (image source data after its header, or
// a layer and mask section's global blocks). `budget` bounds the output
// reserved ahead (see Tx::with_room).
PsdResult<Converted> transcode_blocks(std::span<const std::uint8_t> bytes, bool large,
                                      bool from_le, bool to_le,
                                      std::uint64_t budget = compression::MAX_DECODED_BYTES);

// Converts a list of image resources resource by resource: resolution,
// layer state and groups, grid and guides, global angle and altitude,
// version information, layer selection ids and path resources (2000 to
// 2997) are converted; every other resource, the clipping path name (2999)
// among them, is copied as stored.
PsdResult<Converted> transcode_resources(std::span<const std::uint8_t> bytes, bool from_le,
                                         bool to_le,
                                         std::uint64_t budget = compression::MAX_DECODED_BYTES);

}  // namespace marblewick_psd::tiff::transcode
