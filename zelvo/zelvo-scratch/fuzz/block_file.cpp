// Block files read back from a scratch disk are outside input: every header
// field, length and codec stream is checked before it is trusted.
//
// Input: one mode byte, then the file. With mode bit 0 set, the magic,
// reserved bytes and header CRC-32 are made valid first, so that inputs
// reach the length checks and the codecs instead of stopping at the header
// checksum. The block's expected lengths are taken from the header (decoded
// lengths above 1 MiB are replaced, to keep each run small), so that most
// inputs get as far as decoding.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "libs/base/crc32.hpp"
#include "zelvo/zelvo-scratch/src/files/block_file.hpp"

namespace {

std::uint64_t le(const std::byte* at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  std::vector<std::byte> file(size - 1);
  if (!file.empty()) std::memcpy(file.data(), data + 1, file.size());

  namespace f = zelvo_scratch::files;
  std::uint64_t decoded_length = 0;
  std::size_t element_size = 0;
  if (file.size() >= f::kBlockHeaderSize) {
    if (mode & 1) {
      std::memcpy(file.data(), f::kBlockMagic.data(), f::kBlockMagic.size());
      file[9] = file[10] = file[11] = std::byte{0};
      const std::uint32_t crc = marblewick_base::crc32(std::span(file).first(36));
      for (int i = 0; i < 4; ++i) file[36 + i] = static_cast<std::byte>(crc >> (8 * i));
    }
    element_size = static_cast<std::size_t>(le(file.data() + 12, 4));
    decoded_length = le(file.data() + 16, 8);
  }
  if (decoded_length > (1u << 20)) decoded_length = file.size();

  const auto decoded = f::decode_block_file(file, file.size(), decoded_length, element_size);
  // A block that passes every check has exactly the length it was asked for.
  if (decoded && decoded->size() != decoded_length) __builtin_trap();
  return 0;
}
