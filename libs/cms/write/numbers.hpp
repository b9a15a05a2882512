#pragma once
// Byte-level encodings shared by the writer's tag encoders: big-endian
// appends, s15Fixed16 numbers and the 8- and 16-bit normalised samples.

#include <cstdint>
#include <string_view>
#include <vector>

#include "libs/base/num_cast.hpp"

namespace marblewick_cms::write::detail {

using Bytes = std::vector<std::uint8_t>;

// value x 65536 rounded half away from zero, saturated to the signed 32-bit
// range; NaN gives 0. Computed in double precision.
inline std::int32_t s15_fixed16(double value) {
  return marblewick_base::saturating_round<std::int32_t>(value * 65536.0);
}

// clamp(v, 0, 1) x 65535 + 0.5 truncated, in single precision; NaN gives 0.
inline std::uint16_t normalised16(float v) {
  if (!(v > 0.0f)) return 0;  // NaN, zero and negatives
  if (v >= 1.0f) return 65535;
  return static_cast<std::uint16_t>(v * 65535.0f + 0.5f);
}

// The same with 255 in place of 65535.
inline std::uint8_t normalised8(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

inline void put_u8(Bytes& out, std::uint8_t v) { out.push_back(v); }

inline void put_u16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

inline void put_u32(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

inline void put_s15_fixed16(Bytes& out, double v) {
  put_u32(out, static_cast<std::uint32_t>(s15_fixed16(v)));
}

// A four-character signature such as "mluc"; `sig` must hold four bytes.
inline void put_sig(Bytes& out, std::string_view sig) {
  for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(sig[i]));
}

// Zero bytes until the length is a multiple of 4.
inline void pad4(Bytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

}  // namespace marblewick_cms::write::detail
