#pragma once
// Brush files (.abr): the fixed brush records of versions 1 and 2, and the
// sampled tips, brush settings, embedded patterns and brush folders of the
// sectioned versions 6 to 10, both ways.
//
// The reader takes files from anywhere: one damaged brush, tip, section or
// folder list costs only that item and a warning sentence. A malformed
// header, an old brush header cut short, an exhausted sample budget or a
// file with nothing usable fails the whole read.

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "libs/psd/compression.hpp"
#include "libs/psd/descriptor.hpp"
#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"
#include "libs/psd/patterns.hpp"

namespace marblewick_psd::abr {

using error::PsdResult;

// Each side of a sampled tip lies in 1..=MAX_EDGE.
inline constexpr std::uint32_t MAX_EDGE = 8192;
// Decoded sample and pattern bytes of one file: 1 GiB.
inline constexpr std::uint64_t MAX_TOTAL_BYTES = 1ull << 30;
inline constexpr std::size_t MAX_TIPS = 20000;
// Entries of one "Brsh" list looked at.
inline constexpr std::size_t MAX_BRUSH_LIST_ENTRIES = 20000;
inline constexpr std::uint32_t MAX_LEGACY_NAME_UNITS = 4096;
inline constexpr std::size_t MAX_FOLDER_DEPTH = 32;
inline constexpr std::size_t MAX_FOLDER_NAME_CHARS = 255;
// Folder paths in all, each name counted as its bytes plus 24.
inline constexpr std::uint64_t MAX_FOLDER_PATH_BYTES = 16ull << 20;
inline constexpr std::uint64_t FOLDER_NAME_OVERHEAD = 24;

// One sampled tip: a grey plane of `height` rows of `width` samples, one
// byte each at depth 8, two bytes big-endian at depth 16.
struct AbrSample {
  std::string id;  // empty for old brushes
  std::vector<std::uint8_t> data;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t depth = 8;

  // One float per sample, row by row: 16-bit samples / 65535, others / 255.
  std::vector<float> to_unit() const;

  bool operator==(const AbrSample&) const = default;
};

struct ComputedTip {
  std::uint16_t diameter = 0;
  std::uint16_t roundness = 0;
  std::uint16_t angle = 0;
  std::uint16_t hardness = 0;
  bool operator==(const ComputedTip&) const = default;
};

using LegacyTip = std::variant<ComputedTip, AbrSample>;

// A brush of a version 1 or 2 file.
struct LegacyBrush {
  std::string name;  // version 2 sampled brushes only
  LegacyTip tip;
  std::uint16_t spacing = 0;
  bool anti_alias = true;
  bool operator==(const LegacyBrush&) const = default;
};

struct AbrFile {
  std::vector<LegacyBrush> brushes;  // versions 1 and 2
  std::vector<AbrSample> samples;
  std::vector<patterns::PsdPattern> patterns;
  std::vector<descriptor::Descriptor> descriptors;  // one per brush preset
  // Empty, or one folder path (outermost first; empty for the top level)
  // per entry of `descriptors`.
  std::vector<std::vector<std::string>> folders;
  std::vector<std::string> warnings;
  std::uint16_t version = 0;
  std::uint16_t subversion = 0;  // 0 for versions 1 and 2
};

// The budgets of one read; tests and fuzzing pass small ones.
struct AbrBudgets {
  std::uint64_t total = MAX_TOTAL_BYTES;
  std::uint64_t pattern_decoded = compression::MAX_DECODED_BYTES;
  std::uint64_t pattern_padded = patterns::MAX_PADDED_PATTERN_BYTES;
};

PsdResult<AbrFile> parse(std::span<const std::uint8_t> bytes, AbrBudgets budgets = {});

// A sample body from the reader's position to its end; the decoded size
// is charged to `budget` ("abr samples exceed MAX_TOTAL_BYTES" when it
// does not fit).
PsdResult<AbrSample> read_sample_body(io::Reader& r, std::string id, std::uint64_t& budget);

// Whether a reading error ends the whole read instead of one item.
bool is_fatal(const error::PsdError& e) noexcept;

// A version 6 file. `folders` is empty or holds one path per descriptor;
// tips are written with `compression` (0 raw, 1 RLE).
PsdResult<io::Bytes> write_v6_folders(std::uint16_t subversion, std::span<const AbrSample> tips,
                                      std::span<const patterns::PsdPattern> patterns,
                                      std::span<const descriptor::Descriptor> descriptors,
                                      std::span<const std::vector<std::string>> folders,
                                      std::uint8_t compression);

// Appends "8BIM", the key, the data length rounded up to a multiple of 4,
// the data and its zero padding ("structure too large for a 32-bit
// length" past 4 GiB).
PsdResult<void> section(io::Bytes& out, std::string_view key, std::span<const std::uint8_t> data);

// The id of a written folder: two FNV-1a hashes over the open path's
// names (each NUL-ended) and the folder's serial number, as
// 8-4-4-4-12 lowercase hexadecimal digits.
std::string folder_id(std::span<const std::string> open_path, std::uint64_t serial);

}  // namespace marblewick_psd::abr
