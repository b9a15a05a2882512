#include "libs/text/tables/bytes.hpp"

namespace marblewick_text {

bool BeBytes::holds(std::uint64_t offset, std::uint64_t length) const {
  return offset <= data_.size() && length <= data_.size() - offset;
}

std::optional<std::span<const std::uint8_t>> BeBytes::slice(std::uint64_t offset,
                                                            std::uint64_t length) const {
  if (!holds(offset, length)) return std::nullopt;
  return data_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

std::optional<std::uint64_t> BeBytes::uint(std::uint64_t offset, unsigned width) const {
  if (width < 1 || width > 8 || !holds(offset, width)) return std::nullopt;
  std::uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i) v = (v << 8) | data_[static_cast<std::size_t>(offset) + i];
  return v;
}

std::optional<std::uint8_t> BeBytes::u8(std::uint64_t offset) const {
  const auto v = uint(offset, 1);
  if (!v) return std::nullopt;
  return static_cast<std::uint8_t>(*v);
}

std::optional<std::uint16_t> BeBytes::u16(std::uint64_t offset) const {
  const auto v = uint(offset, 2);
  if (!v) return std::nullopt;
  return static_cast<std::uint16_t>(*v);
}

std::optional<std::uint32_t> BeBytes::u32(std::uint64_t offset) const {
  const auto v = uint(offset, 4);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<std::uint64_t> element_offset(std::uint64_t base, std::uint64_t index,
                                            std::uint64_t size) {
  std::uint64_t product = 0;
  std::uint64_t sum = 0;
  if (__builtin_mul_overflow(index, size, &product)) return std::nullopt;
  if (__builtin_add_overflow(base, product, &sum)) return std::nullopt;
  return sum;
}

}  // namespace marblewick_text
