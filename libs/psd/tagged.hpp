#pragma once
// Additional layer information blocks: a signature, a four-byte key, a
// length and a body, both inside layer records (aligned to 2) and at the
// end of the layer and mask section (aligned to 4). Framing in both
// directions, the blend key shared with layer records, the small fixed
// bodies decoded here, and the builders of the blocks the export creates.
// Structured bodies (descriptors, effects, paths, text) stay raw bytes and
// are written back unchanged.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "libs/base/function_ref.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::tagged {

using error::PsdError;
using error::PsdResult;
using Key = std::array<std::uint8_t, 4>;

// Blend mode keys in their fixed order; Unknown keeps the bytes it was read
// from so that they are written back unchanged.
enum class BlendMode : std::uint8_t {
  PassThrough, Normal, Dissolve, Darken, Multiply, ColorBurn, LinearBurn, DarkerColor,
  Lighten, Screen, ColorDodge, LinearDodge, LighterColor, Overlay, SoftLight, HardLight,
  VividLight, LinearLight, PinLight, HardMix, Difference, Exclusion, Subtract, Divide,
  Hue, Saturation, Color, Luminosity,
  Unknown,
};

struct BlendKey {
  BlendMode mode = BlendMode::Normal;
  Key unknown{};  // the bytes read, for Unknown only

  // The first known key equal to `bytes`, else Unknown with those bytes.
  static BlendKey from_bytes(Key bytes) noexcept;
  static BlendKey known(BlendMode mode) noexcept { return {mode, {}}; }
  // The four bytes written: the known key or the kept bytes.
  Key bytes() const noexcept;

  bool operator==(const BlendKey&) const = default;
};

// The value of an "lsct" or "lsdk" block.
struct SectionDivider {
  enum Kind : std::uint8_t { Other, OpenGroup, ClosedGroup, BoundingDivider, Unknown };

  std::uint32_t type = 0;               // as stored; 0 to 3 are known, others kept
  std::optional<BlendKey> blend;        // present when the body has 12 bytes or more
  std::optional<std::uint32_t> sub_type;  // 0 normal, 1 scene group; 16 bytes or more

  Kind kind() const noexcept { return type <= 3 ? static_cast<Kind>(type) : Unknown; }
  bool operator==(const SectionDivider&) const = default;
};

// The typed values of the small fixed blocks.
struct UnicodeName { std::string text; bool operator==(const UnicodeName&) const = default; };
struct LayerId { std::uint32_t id; bool operator==(const LayerId&) const = default; };
struct NameSource { Key bytes; bool operator==(const NameSource&) const = default; };
struct BlendClipped { bool on; bool operator==(const BlendClipped&) const = default; };
struct BlendInterior { bool on; bool operator==(const BlendInterior&) const = default; };
struct Knockout { std::uint8_t value; bool operator==(const Knockout&) const = default; };
struct TransparencyShapes { bool on; bool operator==(const TransparencyShapes&) const = default; };
struct LayerMaskHidesEffects {
  bool on;
  bool operator==(const LayerMaskHidesEffects&) const = default;
};
struct VectorMaskHidesEffects {
  bool on;
  bool operator==(const VectorMaskHidesEffects&) const = default;
};
struct ProtectionFlags { std::uint32_t flags; bool operator==(const ProtectionFlags&) const = default; };
struct SheetColor { std::uint16_t index; bool operator==(const SheetColor&) const = default; };
struct FillOpacity { std::uint8_t value; bool operator==(const FillOpacity&) const = default; };
// "shmd": the body as it stands, decoded by the metadata module.
struct MetadataSetting { io::Bytes body; bool operator==(const MetadataSetting&) const = default; };

using BlockValue = std::variant<UnicodeName, SectionDivider, LayerId, NameSource, BlendClipped,
                                BlendInterior, Knockout, TransparencyShapes, LayerMaskHidesEffects,
                                VectorMaskHidesEffects, ProtectionFlags, SheetColor, FillOpacity,
                                MetadataSetting>;

struct TaggedBlock {
  Key signature{};  // "8BIM" or "8B64", written back as read
  Key key{};        // in file order ("luni" is l, u, n, i)
  io::Bytes data;   // the body, without padding
  // None: standard padding. Otherwise the exact bytes that followed the
  // body (possibly none), written back instead.
  std::optional<io::Bytes> padding;

  // Appends one framed block: signature, key, length (8 bytes for the
  // long-length keys of a PSB file), data, then the recorded padding or
  // zero bytes up to `align`. A length above 0xFFFFFFFF in a 4-byte field
  // is the limit "section too large for 32-bit length (use PSB)".
  static PsdResult<void> write_parts(io::Bytes& out, Key signature, Key key,
                                     std::span<const std::uint8_t> data,
                                     const std::optional<io::Bytes>& padding, bool psb,
                                     std::uint64_t align);

  // None for keys not decoded here; the typed value; or the error of a body
  // too short for its key. The block is never changed.
  PsdResult<std::optional<BlockValue>> parsed() const;

  // New "8BIM" blocks with standard padding.
  // "luni": a u32 unit count (no terminating zero unit), the units, then
  // zero bytes up to a multiple of 4, counted in the body.
  static TaggedBlock unicode_name(std::string_view text);
  // "lsct": the type; "8BIM" and the blend key when given; then the sub
  // type when given (never without a blend key): 4, 12 or 16 bytes.
  static TaggedBlock section_divider(std::uint32_t type, std::optional<BlendKey> blend,
                                     std::optional<std::uint32_t> sub_type);
  // "lclr": the index as u16 and six zero bytes.
  static TaggedBlock sheet_color(std::uint16_t index);

  bool operator==(const TaggedBlock&) const = default;
};

// Blocks in file order and the bytes after the last one that could not be
// read as a block (possibly none), kept so that they can be written back.
struct Blocks {
  std::vector<TaggedBlock> blocks;
  io::Bytes trailing;
};

// Whether `key`'s length field is 8 bytes: only in a PSB file, and only for
// the long-length keys ("Lr16", "lnk2", "pths"...).
bool uses_long_length(bool psb, Key key) noexcept;

// Whether at least 4 bytes are present and they start with "8BIM", "8B64"
// or either of them reversed ("MIB8", "46B8").
bool is_sig(std::span<const std::uint8_t> bytes) noexcept;

// Reads blocks from the reader's position to its end. Fails only when a
// declared length runs past the data (UnexpectedEof after the length
// field, needed = length - remaining); the reader's position is then
// past that length field.
PsdResult<Blocks> read_blocks(io::Reader& r, bool psb);

// What a block step does with a block just read: keep it in the list, or
// take it out (the container reader's layer block).
enum class BlockStep : std::uint8_t { Keep, Take };

// read_blocks() with the padding judged at `align` (2 inside layer
// records, 4 for the global blocks: the standard padding is that many
// zero bytes, else none) and each block handed to `step` with the number
// of blocks kept before it.
PsdResult<Blocks> read_blocks_with(
    io::Reader& r, bool psb, std::uint64_t align,
    marblewick_base::FunctionRef<BlockStep(const TaggedBlock&, std::size_t)> step);

// Writes `blocks` at alignment 4, stopping at the first error.
PsdResult<void> write_blocks(io::Bytes& out, std::span<const TaggedBlock> blocks, bool psb);

// The body of an "lsct" or "lsdk" block.
PsdResult<SectionDivider> parse_section(std::span<const std::uint8_t> body);

}  // namespace marblewick_psd::tagged
