#include "libs/base/crc32.hpp"

#include <zlib.h>

namespace marblewick_base {

std::uint32_t crc32(std::span<const std::byte> bytes, std::uint32_t previous) {
  // zlib answers 0 for a null buffer, which an empty span may hold: the CRC of
  // nothing more is the running value itself.
  if (bytes.empty()) return previous;
  // crc32_z takes a z_size_t length, so inputs beyond 4 GiB need no splitting.
  return static_cast<std::uint32_t>(
      ::crc32_z(previous, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace marblewick_base
