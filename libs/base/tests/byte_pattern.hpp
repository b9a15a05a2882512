#pragma once
// The input pattern shared by the checksum and hash tests: byte i is
// i % 251, which has no period that lines up with a power-of-two word or
// block size.

#include <cstddef>
#include <vector>

namespace marblewick_base::testing {

inline std::vector<std::byte> pattern(std::size_t length) {
  std::vector<std::byte> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::byte>(i % 251);
  return bytes;
}

}  // namespace marblewick_base::testing
