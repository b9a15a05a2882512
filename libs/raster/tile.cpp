#include "libs/raster/tile.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "libs/base/panic.hpp"
#include "zelvo/zelvo-scratch/scratch.hpp"

namespace marblewick_raster {

namespace {

using marblewick_color::PixelFormat;
using zelvo_scratch::Block;

// Content bounds compare rows in blocks of this many bytes; a row of 256
// pixels is always a whole number of them (256 x pixel size = 64 x 4 x size).
constexpr std::size_t kCompareBlock = 64;

bool all_zero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Copies `pixel` over `out` from its start, again and again; the last copy
// is cut at the end of `out`. `pixel` is not empty.
void repeat_pixel(std::span<std::uint8_t> out, std::span<const std::uint8_t> pixel) {
  for (std::size_t at = 0; at < out.size(); at += pixel.size()) {
    std::memcpy(out.data() + at, pixel.data(), std::min(pixel.size(), out.size() - at));
  }
}

}  // namespace

Tile Tile::filled(const PixelFormat& format, std::span<const std::uint8_t> pixel) {
  const std::size_t pixel_bytes = format.pixel_bytes();
  if (pixel.size() != pixel_bytes) {
    MW_PANIC(
        "Tile::filled: the pixel must be exactly one pixel of the format (pixel_bytes() bytes)");
  }
  std::vector<std::byte> bytes(TILE_PIXELS * pixel_bytes);  // zero-filled
  if (!all_zero(pixel)) {
    // Build the first row, then copy it down.
    const std::size_t row_bytes = TILE_ROW_PIXELS * pixel_bytes;
    repeat_pixel(as_u8(std::span(bytes).first(row_bytes)), pixel);
    for (std::size_t y = 1; y < TILE_ROW_PIXELS; ++y) {
      std::memcpy(bytes.data() + y * row_bytes, bytes.data(), row_bytes);
    }
  }
  auto block = Block::try_new(std::move(bytes), pixel_bytes);
  if (!block) zelvo_scratch::fail(std::move(block.error()));
  return Tile(std::move(*block));
}

std::expected<Tile, AllocationError> Tile::try_filled(const PixelFormat& format,
                                                      std::span<const std::uint8_t> pixel) {
  const std::size_t pixel_bytes = format.pixel_bytes();
  const std::size_t length = TILE_PIXELS * pixel_bytes;
  std::vector<std::byte> bytes;
  if (auto ok = try_allocate(length, [&] { bytes.resize(length); }); !ok) {  // zero-filled
    return std::unexpected(ok.error());
  }
  if (!all_zero(pixel)) repeat_pixel(as_u8(std::span(bytes)), pixel);
  auto block = Block::try_new(std::move(bytes), pixel_bytes);
  // The scratch error's own detail stays with the scratch library.
  if (!block) return std::unexpected(AllocationError::scratch_unavailable());
  return Tile(std::move(*block));
}

Tile Tile::clone() const {
  std::vector<std::byte> copy;
  {
    const auto lease = block_.read_or_fail();
    copy.assign(lease.bytes().begin(), lease.bytes().end());
  }
  auto block = Block::try_new(std::move(copy), block_.element_size());
  if (!block) zelvo_scratch::fail(std::move(block.error()));
  return Tile(std::move(*block));
}

std::expected<Tile, AllocationError> Tile::try_clone() const {
  std::vector<std::byte> copy;
  {
    const auto lease = block_.read_or_fail();
    if (auto ok = try_allocate(lease.bytes().size(),
                               [&] { copy.assign(lease.bytes().begin(), lease.bytes().end()); });
        !ok) {
      return std::unexpected(ok.error());
    }
  }
  auto block = Block::try_new(std::move(copy), block_.element_size());
  if (!block) return std::unexpected(AllocationError::scratch_unavailable());
  return Tile(std::move(*block));
}

zelvo_scratch::ReadLease Tile::bytes() const { return block_.read_or_fail(); }

zelvo_scratch::WriteLease Tile::bytes_mut() {
  auto lease = block_.write();
  if (!lease) zelvo_scratch::fail(std::move(lease.error()));
  return std::move(*lease);
}

std::optional<TileBounds> Tile::content_bounds(std::span<const std::uint8_t> default_pixel) const {
  if (default_pixel.empty()) return std::nullopt;
  const std::size_t row_bytes = TILE_ROW_PIXELS * default_pixel.size();
  std::vector<std::uint8_t> default_row(row_bytes);
  repeat_pixel(default_row, default_pixel);

  const auto lease = bytes();
  const std::span<const std::uint8_t> all = as_u8(lease.bytes());
  if (all.size() < TILE_ROW_PIXELS * row_bytes) {
    MW_PANIC("Tile::content_bounds: the default pixel is longer than the tile's pixels");
  }
  const std::size_t pixel_bytes = default_pixel.size();
  const std::size_t blocks = row_bytes / kCompareBlock;
  auto block_differs = [&](const std::uint8_t* row, std::size_t b) {
    return std::memcmp(row + b * kCompareBlock, default_row.data() + b * kCompareBlock,
                       kCompareBlock) != 0;
  };

  std::size_t x0 = TILE_ROW_PIXELS, y0 = TILE_ROW_PIXELS, x1 = 0, y1 = 0;
  for (std::size_t y = 0; y < TILE_ROW_PIXELS; ++y) {
    const std::uint8_t* row = all.data() + y * row_bytes;
    std::size_t first_block = 0;
    while (first_block < blocks && !block_differs(row, first_block)) ++first_block;
    if (first_block == blocks) continue;
    std::size_t last_block = blocks - 1;
    while (!block_differs(row, last_block)) --last_block;  // stops at first_block at the latest

    std::size_t first = first_block * kCompareBlock;
    while (row[first] == default_row[first]) ++first;
    std::size_t last = last_block * kCompareBlock + kCompareBlock - 1;
    while (row[last] == default_row[last]) --last;

    x0 = std::min(x0, first / pixel_bytes);
    x1 = std::max(x1, last / pixel_bytes + 1);
    y0 = std::min(y0, y);
    y1 = y + 1;
  }
  if (y1 == 0) return std::nullopt;
  return TileBounds{static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
                    static_cast<std::uint16_t>(x1), static_cast<std::uint16_t>(y1)};
}

bool operator==(const Tile& a, const Tile& b) {
  if (&a == &b) return true;
  if (a.byte_len() != b.byte_len()) return false;
  const auto la = a.bytes();
  const auto lb = b.bytes();
  return std::memcmp(la.bytes().data(), lb.bytes().data(), la.bytes().size()) == 0;
}

}  // namespace marblewick_raster
