#pragma once
// The two seams between the document model and the store. Conversion never
// puts pixels or large bytes into manifest records: it hands each tile and
// byte buffer to a Sink, which gives back the content hash the record holds.
// Loading turns those hashes back into bytes by asking a Fetch. The native
// writer's collector and the native and history-archive loaders implement
// them.
//
// Hash text: the BLAKE3 digest of the bytes as 64 lower-case hexadecimal
// digits. A tile's bytes are its image of 256 x 256 pixels of the surface's
// format, rows from the top, samples interleaved per pixel (alpha last),
// multi-byte samples little-endian.

#include "libs/color/color.hpp"
#include "libs/format/lib.hpp"
#include "libs/raster/shared_tile.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_format::convert {

// Shared immutable bytes, as the document model keeps them.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Receives every tile and byte buffer of a conversion; neither call fails.
class Sink {
 public:
  virtual ~Sink() = default;

  // The hash text of the buffer's bytes. `bytes` is never null.
  virtual std::string blob(const SharedBytes& bytes) = 0;

  // The hash text of the tile's byte image; `format` is the format of the
  // surface that holds it.
  virtual std::string tile(const marblewick_color::PixelFormat& format,
                           const marblewick_raster::SharedTile& tile) = 0;
};

// Gives back the stored bytes named by a hash text. Errors pass up to the
// loader's caller unchanged.
class Fetch {
 public:
  virtual ~Fetch() = default;

  // The tile's bytes, exactly `length` of them (65536 x pixel size of the
  // surface's format): an implementation fails rather than return another
  // length.
  virtual std::expected<std::vector<std::uint8_t>, FormatError> tile(std::string_view hash,
                                                                     std::uint64_t length) = 0;

  // The blob's bytes; the same shared buffer each time one hash is asked
  // for, so one stored blob becomes one buffer however many records name it.
  virtual std::expected<SharedBytes, FormatError> blob(std::string_view hash) = 0;
};

}  // namespace marblewick_format::convert
