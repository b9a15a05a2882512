#include "libs/psd/error.hpp"

#include <fmt/format.h>

namespace marblewick_psd::error {

std::string_view limit_text(Limit limit) noexcept {
  switch (limit) {
    case Limit::ImageDimensions: return "image dimensions exceed 300000";
    case Limit::LayerDimensions: return "layer dimensions exceed 300000";
    case Limit::TooManyChannelsInLayer: return "too many channels in layer";
    case Limit::TooManyChannels: return "too many channels";
    case Limit::TooManyLayers: return "more than 32767 layers";
    case Limit::SectionTooLarge: return "section too large for 32-bit length (use PSB)";
    case Limit::StructureTooLarge: return "structure too large for a 32-bit length";
    case Limit::TaggedBlockNesting: return "tagged block nesting too deep";
    case Limit::DescriptorNesting: return "descriptor nesting too deep";
    case Limit::LayerDataMemory: return "not enough memory for the layer data";
    case Limit::SerializeMemory: return "not enough memory to serialize the file";
    case Limit::RetainMergedMemory: return "not enough memory to retain the damaged merged image";
    case Limit::DecodedSizeOverflow: return "decoded size overflow";
    case Limit::DecodedBytes: return "decoded channel data exceeds MAX_DECODED_BYTES";
    case Limit::DecodedMemory: return "not enough memory for the decoded channel data";
    case Limit::ZlibOutputTooLong:
      return "zlib output exceeds the declared size and padding allowance";
    case Limit::PackBitsOutputOverflow: return "PackBits output length overflows usize";
    case Limit::RleRowTooLongForPsd: return "RLE row exceeds 65535 bytes (use PSB)";
    case Limit::RleRowTooLarge: return "RLE row too large";
    case Limit::RleWorkerPanicked: return "an RLE worker panicked";
    case Limit::PlaneSizeOverflow: return "plane size overflow";
    case Limit::ConvertedPlaneMemory: return "not enough memory for the converted plane";
    case Limit::RgbaOutputBytes: return "RGBA output exceeds MAX_DECODED_BYTES";
    case Limit::RgbaOutputMemory: return "not enough memory for RGBA output";
    case Limit::FilterEffectsChannels: return "filter effects: too many channels";
    case Limit::PatternSize: return "pattern size";
    case Limit::PatternNameLength: return "pattern name length";
    case Limit::PatternLengthOverflow: return "pattern length overflow";
    case Limit::PatternWidthOverflow: return "pattern width overflow";
    case Limit::PatternHeightOverflow: return "pattern height overflow";
    case Limit::PatternChannelCount: return "pattern channel count";
    case Limit::PatternChannelXOffset: return "pattern channel x offset overflow";
    case Limit::PatternChannelYOffset: return "pattern channel y offset overflow";
    case Limit::PatternChannelSourceOffset: return "pattern channel source offset overflow";
    case Limit::PatternChannelDestinationOffset:
      return "pattern channel destination offset overflow";
    case Limit::PatternChannelRowSize: return "pattern channel row size overflow";
    case Limit::PatternChannelInputSize:
      return "pattern channel exceeds its input-derived size limit";
    case Limit::PatternDataBytes: return "pattern data exceeds MAX_DECODED_BYTES";
    case Limit::PaddedPatternBytes:
      return "padded pattern channels exceed MAX_PADDED_PATTERN_BYTES";
    case Limit::PaddedPatternMemory: return "not enough memory for the padded pattern channel";
    case Limit::AbrLengthOverflow: return "abr length overflow";
    case Limit::AbrNameLength: return "abr name length";
    case Limit::AbrSamplesTotalBytes: return "abr samples exceed MAX_TOTAL_BYTES";
    case Limit::BrushSampleLargerThanMaxEdge: return "brush sample larger than MAX_EDGE";
    case Limit::BrushSampleSizeOrDepth: return "brush sample size or depth";
    case Limit::ActionNameTooLong: return "action name too long";
    case Limit::TooManyActions: return "too many actions";
    case Limit::TooManyActionsInSet: return "too many actions in one set";
    case Limit::TooManySteps: return "too many steps";
    case Limit::TooManyStepsInAction: return "too many steps in one action";
    case Limit::AcoSwatchCount: return "an .aco file holds at most 65535 swatches";
    case Limit::ActColorCount: return "an .act file holds at most 256 colors";
    case Limit::SwatchBlockTooLarge: return "swatch block too large";
    case Limit::TooManyBlocks: return "too many blocks";
    case Limit::AseGroupsToWrite: return "too many groups for an .ase file";
    case Limit::AseGroupsRead: return "too many groups in an .ase file";
    case Limit::AseSwatchesToWrite: return "too many swatches for an .ase file";
    case Limit::AseSwatchesRead: return "too many swatches in an .ase file";
    case Limit::ShcContoursToWrite: return "too many contours for an .shc file";
    case Limit::ShcContoursRead: return "too many contours in an .shc file";
    case Limit::TooManyContourPoints: return "too many points in a contour";
  }
  return "unknown limit";
}

PsdError PsdError::unexpected_eof(std::uint64_t offset, std::uint64_t needed) {
  PsdError e(UnexpectedEof);
  e.offset_ = offset;
  e.needed_ = needed;
  return e;
}

PsdError PsdError::invalid_signature(std::array<std::uint8_t, 4> found, std::string_view expected) {
  PsdError e(InvalidSignature);
  e.found_ = found;
  e.text_ = expected;
  return e;
}

PsdError PsdError::unsupported_version(std::uint16_t version) {
  PsdError e(UnsupportedVersion);
  e.offset_ = version;
  return e;
}

PsdError PsdError::limit(Limit limit) {
  PsdError e(LimitExceeded);
  e.limit_ = limit;
  return e;
}

PsdError PsdError::invalid(std::string_view text) {
  PsdError e(InvalidData);
  e.text_ = text;
  return e;
}

PsdError PsdError::decompression_failed(std::string_view text) {
  PsdError e(DecompressionFailed);
  e.text_ = text;
  return e;
}

PsdError PsdError::unsupported(std::string_view text) {
  PsdError e(Unsupported);
  e.text_ = text;
  return e;
}

std::string_view PsdError::text() const noexcept {
  return limit_ ? limit_text(*limit_) : std::string_view(text_);
}

std::string PsdError::message() const {
  switch (kind_) {
    case UnexpectedEof:
      return fmt::format("unexpected end of data at offset {} (needed {} more bytes)", offset_,
                         needed_);
    case InvalidSignature:
      return fmt::format("invalid signature [{}, {}, {}, {}], expected {}", found_[0], found_[1],
                         found_[2], found_[3], text_);
    case UnsupportedVersion: return fmt::format("unsupported file version {}", version());
    case LimitExceeded: return fmt::format("limit exceeded: {}", text());
    case InvalidData: return fmt::format("invalid data: {}", text_);
    case DecompressionFailed: return fmt::format("decompression failed: {}", text_);
    case Unsupported: return fmt::format("unsupported: {}", text_);
  }
  return "unknown PSD error";
}

}  // namespace marblewick_psd::error
