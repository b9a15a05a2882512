#pragma once
// The one reader of hostile binary data in the text engine (font tables,
// collection headers, property lists): big-endian integers at offsets that
// are checked against the data, with offset + length and base + index ×
// size computed without wrapping. Every read answers none rather than
// reading outside the bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace marblewick_text {

class BeBytes {
 public:
  BeBytes() = default;
  explicit BeBytes(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t size() const { return data_.size(); }
  std::span<const std::uint8_t> data() const { return data_; }

  // Whether [offset, offset + length) lies inside the data.
  bool holds(std::uint64_t offset, std::uint64_t length) const;
  // The bytes [offset, offset + length), or none.
  std::optional<std::span<const std::uint8_t>> slice(std::uint64_t offset,
                                                     std::uint64_t length) const;
  // An unsigned big-endian integer of `width` bytes (1 to 8) at `offset`.
  std::optional<std::uint64_t> uint(std::uint64_t offset, unsigned width) const;
  std::optional<std::uint8_t> u8(std::uint64_t offset) const;
  std::optional<std::uint16_t> u16(std::uint64_t offset) const;
  std::optional<std::uint32_t> u32(std::uint64_t offset) const;

 private:
  std::span<const std::uint8_t> data_;
};

// base + index × size, or none when it does not fit in 64 bits.
std::optional<std::uint64_t> element_offset(std::uint64_t base, std::uint64_t index,
                                            std::uint64_t size);

// The four bytes as a big-endian tag ('ttcf' is 0x74746366).
constexpr std::uint32_t tag(const char (&t)[5]) {
  return (std::uint32_t{static_cast<unsigned char>(t[0])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(t[1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(t[2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(t[3])};
}

}  // namespace marblewick_text
