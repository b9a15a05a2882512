#include "zelvo/zelvo-scratch/src/lz4.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <lz4.h>

namespace zelvo_scratch::lz4 {

std::optional<std::vector<std::byte>> compress_shorter(std::span<const std::byte> bytes) {
  if (bytes.size() < 2 || bytes.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) {
    return std::nullopt;
  }
  // Room for one byte less than the input: liblz4 gives 0 when the block
  // would not fit, which is exactly "not shorter".
  const int capacity = static_cast<int>(bytes.size() - 1);
  const std::unique_ptr<char[]> scratch(new char[static_cast<std::size_t>(capacity)]);
  const int written = LZ4_compress_default(reinterpret_cast<const char*>(bytes.data()),
                                           scratch.get(), static_cast<int>(bytes.size()), capacity);
  if (written <= 0) return std::nullopt;
  const auto* begin = reinterpret_cast<const std::byte*>(scratch.get());
  return std::vector<std::byte>(begin, begin + written);
}

namespace {

// An extended length: bytes of 255 continue it, any other byte ends it.
bool add_length(const std::uint8_t*& ip, const std::uint8_t* end, std::size_t& length) {
  std::uint8_t b;
  do {
    if (ip == end) return false;
    b = *ip++;
    if (length > SIZE_MAX - 255) return false;
    length += b;
  } while (b == 255);
  return true;
}

}  // namespace

std::expected<std::size_t, Malformed> decode_block(std::span<const std::byte> in,
                                                   std::span<std::byte> out) {
  const auto* ip = reinterpret_cast<const std::uint8_t*>(in.data());
  const std::uint8_t* const iend = ip + in.size();
  auto* const ostart = reinterpret_cast<std::uint8_t*>(out.data());
  std::uint8_t* op = ostart;
  std::uint8_t* const oend = ostart + out.size();
  const auto malformed = std::unexpected(Malformed{});

  // Each sequence: token, literal length extension, literals, then (except
  // in the last sequence, which ends the input) offset and match length.
  for (;;) {
    if (ip == iend) return malformed;
    const std::uint8_t token = *ip++;

    std::size_t literals = token >> 4;
    if (literals == 15 && !add_length(ip, iend, literals)) return malformed;
    if (literals > static_cast<std::size_t>(iend - ip)) return malformed;
    if (literals > static_cast<std::size_t>(oend - op)) return malformed;
    if (literals != 0) std::memcpy(op, ip, literals);
    ip += literals;
    op += literals;
    if (ip == iend) break;

    if (iend - ip < 2) return malformed;
    const std::size_t offset = static_cast<std::size_t>(ip[0]) | static_cast<std::size_t>(ip[1]) << 8;
    ip += 2;
    if (offset == 0 || offset > static_cast<std::size_t>(op - ostart)) return malformed;

    std::size_t match = token & 15;
    if (match == 15 && !add_length(ip, iend, match)) return malformed;
    match += 4;
    if (match > static_cast<std::size_t>(oend - op)) return malformed;

    // The source may overlap the destination (offset < length): copy in
    // chunks no longer than the distance, which doubles each round and
    // repeats the pattern as the format means it to.
    const std::uint8_t* from = op - offset;
    while (match != 0) {
      const std::size_t chunk = std::min(match, static_cast<std::size_t>(op - from));
      std::memcpy(op, from, chunk);
      op += chunk;
      match -= chunk;
    }
  }
  return static_cast<std::size_t>(op - ostart);
}

}  // namespace zelvo_scratch::lz4
