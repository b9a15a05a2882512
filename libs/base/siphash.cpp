#include "libs/base/siphash.hpp"

#include <bit>

namespace marblewick_base {
namespace {

// Initial state for the zero key: "somepseudorandomlygeneratedbytes".
constexpr std::uint64_t kInit[4] = {0x736f6d6570736575ULL, 0x646f72616e646f6dULL,
                                    0x6c7967656e657261ULL, 0x7465646279746573ULL};

void sip_round(std::uint64_t (&v)[4]) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = std::rotl(v[2], 32);
}

void compress(std::uint64_t (&v)[4], std::uint64_t word) {
  v[3] ^= word;
  sip_round(v);
  v[0] ^= word;
}

// Little-endian load, independent of the host's byte order and alignment.
std::uint64_t load_le64(const std::byte* p) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | std::to_integer<std::uint64_t>(p[i]);
  return word;
}

std::span<const std::byte> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

}  // namespace

SipHasher13::SipHasher13() : v_{kInit[0], kInit[1], kInit[2], kInit[3]} {}

SipHasher13& SipHasher13::write(std::span<const std::byte> bytes) {
  length_ += bytes.size();
  std::size_t i = 0;
  // Top up a partial word first.
  while (tail_size_ != 0 && i < bytes.size()) {
    tail_ |= std::to_integer<std::uint64_t>(bytes[i++]) << (8 * tail_size_);
    if (++tail_size_ == 8) {
      compress(v_, tail_);
      tail_ = 0;
      tail_size_ = 0;
    }
  }
  for (; i + 8 <= bytes.size(); i += 8) compress(v_, load_le64(bytes.data() + i));
  for (; i < bytes.size(); ++i) {
    tail_ |= std::to_integer<std::uint64_t>(bytes[i]) << (8 * tail_size_);
    ++tail_size_;
  }
  return *this;
}

SipHasher13& SipHasher13::write(std::string_view text) { return write(as_bytes(text)); }

std::uint64_t SipHasher13::finish() const {
  std::uint64_t v[4] = {v_[0], v_[1], v_[2], v_[3]};
  // The last word carries the remaining bytes and the length modulo 256 in its top byte.
  compress(v, tail_ | (length_ << 56));
  v[2] ^= 0xff;
  sip_round(v);
  sip_round(v);
  sip_round(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

std::uint64_t siphash13(std::span<const std::byte> bytes) {
  return SipHasher13().write(bytes).finish();
}

std::uint64_t siphash13(std::string_view text) { return siphash13(as_bytes(text)); }

}  // namespace marblewick_base
