#include "libs/psd/header.hpp"

#include <fmt/format.h>

namespace marblewick_psd::header {

using error::Limit;
using error::PsdError;

namespace {

constexpr std::array<std::uint8_t, 4> kSignature{'8', 'B', 'P', 'S'};

// ColorMode kinds by file code 0..9; codes 5 and 6 were never assigned.
constexpr std::array<ColorMode::Kind, 10> kKindByCode{
    ColorMode::Bitmap,  ColorMode::Grayscale, ColorMode::Indexed, ColorMode::Rgb,
    ColorMode::Cmyk,    ColorMode::Unknown,   ColorMode::Unknown, ColorMode::Multichannel,
    ColorMode::Duotone, ColorMode::Lab};

constexpr std::array<const char*, 9> kNames{
    "Bitmap", "Grayscale", "Indexed", "Rgb", "Cmyk", "Multichannel", "Duotone", "Lab", "Unknown"};

}  // namespace

ColorMode ColorMode::from_code(std::uint16_t code) noexcept {
  const Kind kind = code < kKindByCode.size() ? kKindByCode[code] : Unknown;
  return ColorMode{kind, kind == Unknown ? code : std::uint16_t{0}};
}

std::uint16_t ColorMode::code() const noexcept {
  switch (kind) {
    case Multichannel: return 7;
    case Duotone: return 8;
    case Lab: return 9;
    case Unknown: return unknown_code;
    default: return static_cast<std::uint16_t>(kind);
  }
}

std::string ColorMode::debug_text() const {
  if (kind == Unknown) return fmt::format("Unknown({})", unknown_code);
  return kNames[kind];
}

PsdResult<Header> Header::read(io::Reader& r) {
  io::Reader probe = r;
  Header h;
  auto sig = probe.array();
  if (!sig) return std::unexpected(sig.error());
  if (*sig != kSignature) return std::unexpected(PsdError::invalid_signature(*sig, "8BPS"));
  auto version = probe.u16();
  if (!version) return std::unexpected(version.error());
  if (*version != 1 && *version != 2)
    return std::unexpected(PsdError::unsupported_version(*version));
  h.large = *version == 2;
  auto reserved = probe.bytes_u64(6);
  if (!reserved) return std::unexpected(reserved.error());
  std::copy(reserved->begin(), reserved->end(), h.reserved.begin());
  auto channels = probe.u16();
  if (!channels) return std::unexpected(channels.error());
  auto height = probe.u32();
  if (!height) return std::unexpected(height.error());
  auto width = probe.u32();
  if (!width) return std::unexpected(width.error());
  auto depth = probe.u16();
  if (!depth) return std::unexpected(depth.error());
  auto mode = probe.u16();
  if (!mode) return std::unexpected(mode.error());
  h.channels = *channels;
  h.height = *height;
  h.width = *width;
  h.depth = *depth;
  h.mode = ColorMode::from_code(*mode);
  if (auto ok = h.validate(); !ok) return std::unexpected(ok.error());
  r = probe;
  return h;
}

PsdResult<void> Header::validate() const {
  if (channels < 1 || channels > MAX_CHANNELS)
    return std::unexpected(
        PsdError::invalid(fmt::format("channel count {} out of range 1..=56", channels)));
  if (width == 0 || height == 0)
    return std::unexpected(PsdError::invalid(
        fmt::format("image dimensions {}x{} must be at least 1x1", width, height)));
  if (width > MAX_SIDE || height > MAX_SIDE)
    return std::unexpected(PsdError::limit(Limit::ImageDimensions));
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
    return std::unexpected(PsdError::invalid(fmt::format("unsupported bit depth {}", depth)));
  return {};
}

void Header::write(io::Bytes& out) const {
  io::put_bytes(out, kSignature);
  io::put_u16(out, version());
  io::put_bytes(out, reserved);
  io::put_u16(out, channels);
  io::put_u32(out, height);
  io::put_u32(out, width);
  io::put_u16(out, depth);
  io::put_u16(out, mode.code());
}

}  // namespace marblewick_psd::header
