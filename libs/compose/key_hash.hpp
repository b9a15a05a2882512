#pragma once
// The byte forms that the compositor's fingerprints and cache keys feed into
// SipHash-1-3 (both keys zero): integers little-endian, floats as the bits
// of their own width, texts as their bytes followed by the byte 0xFF. One
// home for these, so that every key spells a value the same way.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "libs/base/siphash.hpp"

namespace marblewick_compose::key_hash {

template <class U>
inline void put_le(marblewick_base::SipHasher13& hasher, U value) {
  std::array<std::byte, sizeof(U)> bytes{};
  for (std::size_t i = 0; i < sizeof(U); ++i) {
    bytes[i] = static_cast<std::byte>(static_cast<std::uint64_t>(value) >> (8 * i));
  }
  hasher.write(bytes);
}

inline void put_u8(marblewick_base::SipHasher13& h, std::uint8_t v) { put_le(h, v); }
inline void put_bool(marblewick_base::SipHasher13& h, bool v) { put_le(h, std::uint8_t{v}); }
inline void put_u16(marblewick_base::SipHasher13& h, std::uint16_t v) { put_le(h, v); }
inline void put_u32(marblewick_base::SipHasher13& h, std::uint32_t v) { put_le(h, v); }
inline void put_u64(marblewick_base::SipHasher13& h, std::uint64_t v) { put_le(h, v); }
// A signed 32-bit value as its two's-complement 4 bytes.
inline void put_i32(marblewick_base::SipHasher13& h, std::int32_t v) {
  put_le(h, static_cast<std::uint32_t>(v));
}
// The bit pattern, so -0.0 and each NaN are told apart from their neighbours.
inline void put_f32(marblewick_base::SipHasher13& h, float v) {
  put_le(h, std::bit_cast<std::uint32_t>(v));
}
// The text's bytes, then 0xFF (a byte no UTF-8 text holds), so that
// neighbouring texts cannot trade bytes without changing the stream.
inline void put_text(marblewick_base::SipHasher13& h, std::string_view text) {
  h.write(text);
  put_u8(h, 0xFF);
}

}  // namespace marblewick_compose::key_hash
