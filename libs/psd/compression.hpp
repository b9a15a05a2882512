#pragma once
// Channel plane compression: the method code of a stored plane set and its
// shape.

#include <cstdint>

namespace marblewick_psd::compression {

// No decoded plane set may be larger: 8 GiB.
inline constexpr std::uint64_t MAX_DECODED_BYTES = 8ull << 30;

// The method of a plane set, with its u16 code as stored (Other keeps any
// code above 3, so unknown planes are written back unchanged).
struct Compression {
  enum Kind : std::uint8_t { Raw, Rle, Zip, ZipPrediction, Other };

  Kind kind = Raw;
  std::uint16_t code = 0;

  // Kind min(code, 4) with the code kept.
  static constexpr Compression from_code(std::uint16_t code) noexcept {
    return Compression{code < Other ? static_cast<Kind>(code) : Other, code};
  }

  bool operator==(const Compression&) const = default;
};

// The shape of one plane set: `planes` planes of `height` rows of `width`
// samples of `depth` bits, one after another.
struct PlaneLayout {
  std::uint64_t planes = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint16_t depth = 8;
  bool long_counts = false;  // 4-byte RLE row counts (PSB, smart-filter planes)

  bool operator==(const PlaneLayout&) const = default;
};

}  // namespace marblewick_psd::compression
