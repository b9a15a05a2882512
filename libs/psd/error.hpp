#pragma once
// The one error value of every PSD, PSB, preset-file and layered-TIFF
// reader and writer: seven kinds with fixed display texts. Limit errors
// carry a typed id beside their fixed text, so that callers decide on the
// id (which limit fired) and never on the wording.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace marblewick_psd::error {

// Every limit of the codecs; limit_text() gives the fixed text each one
// displays after "limit exceeded: ".
enum class Limit : std::uint8_t {
  // Container, layers and blocks.
  ImageDimensions,         // "image dimensions exceed 300000"
  LayerDimensions,         // "layer dimensions exceed 300000"
  TooManyChannelsInLayer,  // "too many channels in layer"
  TooManyChannels,         // "too many channels"
  TooManyLayers,           // "more than 32767 layers"
  SectionTooLarge,         // "section too large for 32-bit length (use PSB)"
  StructureTooLarge,       // "structure too large for a 32-bit length"
  TaggedBlockNesting,      // "tagged block nesting too deep"
  DescriptorNesting,       // "descriptor nesting too deep"
  LayerDataMemory,         // "not enough memory for the layer data"
  SerializeMemory,         // "not enough memory to serialize the file"
  RetainMergedMemory,      // "not enough memory to retain the damaged merged image"
  // Planes.
  DecodedSizeOverflow,     // "decoded size overflow"
  DecodedBytes,            // "decoded channel data exceeds MAX_DECODED_BYTES"
  DecodedMemory,           // "not enough memory for the decoded channel data"
  ZlibOutputTooLong,       // "zlib output exceeds the declared size and padding allowance"
  PackBitsOutputOverflow,  // "PackBits output length overflows usize"
  RleRowTooLongForPsd,     // "RLE row exceeds 65535 bytes (use PSB)"
  RleRowTooLarge,          // "RLE row too large"
  RleWorkerPanicked,       // "an RLE worker panicked"
  PlaneSizeOverflow,       // "plane size overflow"
  ConvertedPlaneMemory,    // "not enough memory for the converted plane"
  RgbaOutputBytes,         // "RGBA output exceeds MAX_DECODED_BYTES"
  RgbaOutputMemory,        // "not enough memory for RGBA output"
  FilterEffectsChannels,   // "filter effects: too many channels"
  // Patterns.
  PatternSize,                      // "pattern size"
  PatternNameLength,                // "pattern name length"
  PatternLengthOverflow,            // "pattern length overflow"
  PatternWidthOverflow,             // "pattern width overflow"
  PatternHeightOverflow,            // "pattern height overflow"
  PatternChannelCount,              // "pattern channel count"
  PatternChannelXOffset,            // "pattern channel x offset overflow"
  PatternChannelYOffset,            // "pattern channel y offset overflow"
  PatternChannelSourceOffset,       // "pattern channel source offset overflow"
  PatternChannelDestinationOffset,  // "pattern channel destination offset overflow"
  PatternChannelRowSize,            // "pattern channel row size overflow"
  PatternChannelInputSize,          // "pattern channel exceeds its input-derived size limit"
  PatternDataBytes,                 // "pattern data exceeds MAX_DECODED_BYTES"
  PaddedPatternBytes,               // "padded pattern channels exceed MAX_PADDED_PATTERN_BYTES"
  PaddedPatternMemory,              // "not enough memory for the padded pattern channel"
  // Brush files.
  AbrLengthOverflow,             // "abr length overflow"
  AbrNameLength,                 // "abr name length"
  AbrSamplesTotalBytes,          // "abr samples exceed MAX_TOTAL_BYTES"
  BrushSampleLargerThanMaxEdge,  // "brush sample larger than MAX_EDGE"
  BrushSampleSizeOrDepth,        // "brush sample size or depth"
  // Action files.
  ActionNameTooLong,     // "action name too long"
  TooManyActions,        // "too many actions"
  TooManyActionsInSet,   // "too many actions in one set"
  TooManySteps,          // "too many steps"
  TooManyStepsInAction,  // "too many steps in one action"
  // Swatch, exchange and contour files.
  AcoSwatchCount,        // "an .aco file holds at most 65535 swatches"
  ActColorCount,         // "an .act file holds at most 256 colors"
  SwatchBlockTooLarge,   // "swatch block too large"
  TooManyBlocks,         // "too many blocks"
  AseGroupsToWrite,      // "too many groups for an .ase file"
  AseGroupsRead,         // "too many groups in an .ase file"
  AseSwatchesToWrite,    // "too many swatches for an .ase file"
  AseSwatchesRead,       // "too many swatches in an .ase file"
  ShcContoursToWrite,    // "too many contours for an .shc file"
  ShcContoursRead,       // "too many contours in an .shc file"
  TooManyContourPoints,  // "too many points in a contour"
};

// The fixed text of a limit, as it follows "limit exceeded: ".
std::string_view limit_text(Limit limit) noexcept;

class PsdError {
 public:
  // In display order; see message() for the texts.
  enum Kind : std::uint8_t {
    UnexpectedEof,
    InvalidSignature,
    UnsupportedVersion,
    LimitExceeded,
    InvalidData,
    DecompressionFailed,
    Unsupported,
  };

  // `offset` is where the failed read started, relative to the reader that
  // ran short; `needed` the number of bytes missing.
  static PsdError unexpected_eof(std::uint64_t offset, std::uint64_t needed);
  static PsdError invalid_signature(std::array<std::uint8_t, 4> found, std::string_view expected);
  static PsdError unsupported_version(std::uint16_t version);
  static PsdError limit(Limit limit);
  static PsdError invalid(std::string_view text);
  static PsdError decompression_failed(std::string_view text);
  static PsdError unsupported(std::string_view text);

  Kind kind() const noexcept { return kind_; }
  // UnexpectedEof: the offset and missing byte count (0 for other kinds).
  std::uint64_t offset() const noexcept { return offset_; }
  std::uint64_t needed() const noexcept { return needed_; }
  // InvalidSignature: the four bytes found.
  const std::array<std::uint8_t, 4>& found() const noexcept { return found_; }
  // UnsupportedVersion: the version read.
  std::uint16_t version() const noexcept { return static_cast<std::uint16_t>(offset_); }
  // LimitExceeded: which limit; nothing for other kinds.
  std::optional<Limit> limit_id() const noexcept { return limit_; }
  // The text payload: the expected signature, the limit's fixed text, or
  // the owned text of InvalidData, DecompressionFailed and Unsupported.
  std::string_view text() const noexcept;

  // "unexpected end of data at offset {} (needed {} more bytes)",
  // "invalid signature [56, 66, 80, 83], expected {}", "unsupported file
  // version {}", "limit exceeded: {}", "invalid data: {}", "decompression
  // failed: {}", "unsupported: {}".
  std::string message() const;

  bool operator==(const PsdError&) const = default;

 private:
  explicit PsdError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::uint64_t offset_ = 0;  // also the version of UnsupportedVersion
  std::uint64_t needed_ = 0;
  std::array<std::uint8_t, 4> found_{};
  std::optional<Limit> limit_;
  std::string text_;
};

// The result of every codec operation.
template <class T>
using PsdResult = std::expected<T, PsdError>;

}  // namespace marblewick_psd::error
