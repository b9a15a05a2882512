#pragma once
// SipHash-1-3 (one compression round per word, three finalisation rounds)
// with the all-zero 128-bit key, over raw bytes. It is a fast keyed hash, not
// a cryptographic digest: the zero key makes it a fixed, reproducible function
// that identity keys (colour profiles, compositor caches) can be stored under.
// Callers add their own prefixes; this layer only hashes bytes.
//
// The values equal CPython's hash() of a bytes object under PYTHONHASHSEED=0,
// read as an unsigned 64-bit number (CPython maps the empty input to 0 and a
// result of -1 to -2; we do neither).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace marblewick_base {

std::uint64_t siphash13(std::span<const std::byte> bytes);
std::uint64_t siphash13(std::string_view text);

// Streaming form: any split of the input into write() calls gives the same
// finish() as the one-shot function over the concatenation.
class SipHasher13 {
 public:
  SipHasher13();

  SipHasher13& write(std::span<const std::byte> bytes);
  SipHasher13& write(std::string_view text);

  // The digest of everything written so far; the hasher is left unchanged,
  // so more can be written and finished again.
  std::uint64_t finish() const;

 private:
  std::uint64_t v_[4];
  std::uint64_t tail_ = 0;    // pending bytes, little-endian, low first
  std::uint64_t length_ = 0;  // total bytes written (only its low 8 bits count)
  unsigned tail_size_ = 0;    // 0..7 bytes in tail_
};

}  // namespace marblewick_base
