#pragma once
// The 26-byte file header of a PSD or PSB file and its colour mode.

#include <array>
#include <cstdint>
#include <string>

#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::header {

using error::PsdResult;

// The colour mode of the header. File codes 5 and 6 and codes from 10 up
// are Unknown and keep their code; the mapping is one to one, so the raw
// code always comes back from code().
struct ColorMode {
  enum Kind : std::uint8_t {
    Bitmap,
    Grayscale,
    Indexed,
    Rgb,
    Cmyk,
    Multichannel,
    Duotone,
    Lab,
    Unknown,
  };

  Kind kind = Rgb;
  std::uint16_t unknown_code = 0;  // the file code; used only by Unknown

  static ColorMode from_code(std::uint16_t code) noexcept;
  // The file code: Bitmap 0 ... Cmyk 4, Multichannel 7, Duotone 8, Lab 9.
  std::uint16_t code() const noexcept;
  // The mode's name ("Rgb"), or "Unknown(5)".
  std::string debug_text() const;

  bool operator==(const ColorMode&) const = default;
};

struct Header {
  static constexpr std::size_t SIZE = 26;
  static constexpr std::uint32_t MAX_SIDE = 300000;
  static constexpr std::uint16_t MAX_CHANNELS = 56;

  bool large = false;                      // version 2 (PSB) instead of 1 (PSD)
  std::array<std::uint8_t, 6> reserved{};  // kept as read, not checked
  std::uint16_t channels = 0;              // including alpha channels
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint16_t depth = 0;  // bits per channel sample
  ColorMode mode;

  std::uint16_t version() const noexcept { return large ? 2 : 1; }

  // Reads the 26 bytes at the reader's position ("8BPS", version 1 or 2,
  // the fields in file order) and validates them.
  static PsdResult<Header> read(io::Reader& r);
  // Channels in 1..=56, sides at least 1 and at most 300000, depth 1, 8,
  // 16 or 32, checked in that order.
  PsdResult<void> validate() const;
  // Appends the 26 bytes, big-endian.
  void write(io::Bytes& out) const;

  bool operator==(const Header&) const = default;
};

}  // namespace marblewick_psd::header
