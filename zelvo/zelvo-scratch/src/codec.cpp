#include "zelvo/zelvo-scratch/src/codec.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "libs/base/crc32.hpp"
#include "zelvo/zelvo-scratch/src/buffer.hpp"
#include "zelvo/zelvo-scratch/src/lz4.hpp"

namespace zelvo_scratch {
namespace {

bool solid(std::span<const std::byte> bytes, std::size_t element_size) {
  if (bytes.empty() || element_size == 0 || bytes.size() % element_size != 0) return false;
  // Every element equals the first exactly when each byte equals the one an
  // element earlier: one overlapping comparison instead of a loop.
  return std::memcmp(bytes.data(), bytes.data() + element_size, bytes.size() - element_size) == 0;
}

}  // namespace

Encoded encode(std::span<const std::byte> bytes, std::size_t element_size) {
  Encoded out;
  out.crc32 = marblewick_base::crc32(bytes);
  if (solid(bytes, element_size)) {
    out.codec = kCodecSolid;
    out.payload.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(element_size));
  } else if (auto compressed = lz4::compress_shorter(bytes)) {
    out.codec = kCodecLz4;
    out.payload = std::move(*compressed);
  } else {
    out.codec = kCodecRaw;
    out.payload.assign(bytes.begin(), bytes.end());
  }
  return out;
}

std::expected<std::vector<std::byte>, Error> decode(std::uint8_t codec,
                                                    std::span<const std::byte> payload,
                                                    std::uint64_t decoded_length,
                                                    std::size_t element_size,
                                                    std::uint32_t crc32) {
  auto buffer = allocate_bytes(decoded_length);
  if (!buffer) return std::unexpected(std::move(buffer.error()));
  std::vector<std::byte>& out = *buffer;

  switch (codec) {
    case kCodecRaw:
      if (payload.size() != decoded_length) return std::unexpected(Error::damaged("raw length"));
      std::copy(payload.begin(), payload.end(), out.begin());
      break;
    case kCodecLz4: {
      const auto produced = lz4::decode_block(payload, out);
      if (!produced) return std::unexpected(Error::damaged("LZ4 data"));
      if (*produced != decoded_length) return std::unexpected(Error::damaged("decoded length"));
      break;
    }
    case kCodecSolid:
      if (element_size == 0 || payload.size() != element_size ||
          decoded_length % element_size != 0) {
        return std::unexpected(Error::damaged("solid pixel length"));
      }
      // Doubling copies: a 4-byte pixel fills 256 KiB in 17 calls.
      if (!out.empty()) {
        std::memcpy(out.data(), payload.data(), element_size);
        for (std::size_t filled = element_size; filled < out.size();) {
          const std::size_t chunk = std::min(filled, out.size() - filled);
          std::memcpy(out.data() + filled, out.data(), chunk);
          filled += chunk;
        }
      }
      break;
    default:
      // Files are checked for this before decoding; only a broken in-memory
      // state could get here.
      return std::unexpected(Error::damaged("unknown codec"));
  }

  if (marblewick_base::crc32(out) != crc32) return std::unexpected(Error::damaged("pixel checksum"));
  return buffer;
}

}  // namespace zelvo_scratch
