#pragma once
// Pattern records: the pixel patterns of a document's pattern blocks, of a
// brush file's pattern section and of pattern files ("8BPT"), decoded to
// full planes and written back.
//
// Every record is read whole or refused. Each channel's size is checked
// against its compressed length before decoding, and two byte budgets,
// owned by the caller and decremented in place, bound what all patterns of
// one file may decode: the decoded bytes and the bytes of planes padded
// out from a smaller channel rectangle.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "libs/psd/compression.hpp"
#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::patterns {

using error::PsdResult;

// Padded planes of one file may not add up to more: 512 MiB.
inline constexpr std::uint64_t MAX_PADDED_PATTERN_BYTES = 512ull << 20;
// Each side of a pattern lies in 1..=MAX_PATTERN_SIDE.
inline constexpr std::uint32_t MAX_PATTERN_SIDE = 30000;
inline constexpr std::uint32_t MAX_PATTERN_NAME_UNITS = 65536;
inline constexpr std::uint32_t MAX_PATTERN_CHANNELS = 64;
// A pattern file reads at most this many records, whatever it declares.
inline constexpr std::uint32_t MAX_PAT_FILE_PATTERNS = 100000;
// Written records always declare this many channel slots.
inline constexpr std::uint32_t WRITTEN_CHANNEL_SLOTS = 24;

struct PsdPattern {
  std::string name;  // trailing NULs removed
  std::string id;
  // One full plane per colour channel of the mode: `height` rows of
  // ceil(width / 8) bytes at depth 1, else width x depth / 8 bytes, samples
  // big-endian.
  std::vector<std::vector<std::uint8_t>> planes;
  std::optional<std::vector<std::uint8_t>> color_table;  // 768 bytes, indexed mode only
  std::optional<std::vector<std::uint8_t>> alpha;         // one extra full plane
  std::uint32_t mode = 3;  // the PSD colour mode number
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t depth = 8;

  bool operator==(const PsdPattern&) const = default;
};

// The two budgets of one file's patterns, decremented as channels are
// charged; what was charged before a failure stays charged.
struct PatternBudgets {
  std::uint64_t decoded = compression::MAX_DECODED_BYTES;
  std::uint64_t padded = MAX_PADDED_PATTERN_BYTES;
};

// Colour planes a mode needs: 3 for RGB and Lab, 4 for CMYK, else 1.
std::uint32_t mode_plane_count(std::uint32_t mode) noexcept;

// One record at the reader's position; the reader ends behind its array
// list. Error offsets inside the array list count from the list's body.
PsdResult<PsdPattern> read_pattern(io::Reader& r, PatternBudgets& budgets);

// Appends one record. A side of 0 or above MAX_PATTERN_SIDE is the limit
// "pattern size" (a record the reader would refuse); a plane of the wrong
// length fails in the plane encoder. Nothing is appended on failure.
PsdResult<void> write_pattern(const PsdPattern& pattern, io::Bytes& out);

// Appends one written channel slot for a plane of the pattern's size at
// (0, 0): raw planes, RLE at depth 8. An encoder error appends nothing.
PsdResult<void> write_pattern_channel(std::uint16_t depth, const compression::PlaneLayout& layout,
                                      std::span<const std::uint8_t> plane, io::Bytes& out);

// The body of a pattern block (or of a brush file's pattern section): each
// record after its u32 length, padded to a multiple of 4. The first
// failing record fails the block.
PsdResult<std::vector<PsdPattern>> parse_pattern_block_with(std::span<const std::uint8_t> bytes,
                                                            PatternBudgets& budgets);
PsdResult<io::Bytes> write_pattern_block(std::span<const PsdPattern> patterns);

// A pattern file: "8BPT", u16 version (not checked), u32 count (at most
// MAX_PAT_FILE_PATTERNS are read), then the records back to back.
PsdResult<std::vector<PsdPattern>> parse_pat_file(std::span<const std::uint8_t> bytes,
                                                  PatternBudgets budgets = {});
PsdResult<io::Bytes> write_pat_file(std::span<const PsdPattern> patterns);

// A decoded channel of layout `channel` placed at (x, y) in a full plane of
// layout `pattern`: the buffer itself when it covers the plane, else a
// zero-filled plane with the channel copied in.
PsdResult<std::vector<std::uint8_t>> place_channel_plane(std::vector<std::uint8_t> decoded,
                                                         const compression::PlaneLayout& channel,
                                                         std::uint64_t x, std::uint64_t y,
                                                         const compression::PlaneLayout& pattern);

// A zero-filled plane of `len` bytes, admitted against available memory
// first ("not enough memory for the padded pattern channel").
PsdResult<std::vector<std::uint8_t>> zeroed_pattern_plane(std::uint64_t len);

}  // namespace marblewick_psd::patterns
