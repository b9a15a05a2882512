// Whole-surface conversion to another pixel format. Tiles convert one at a
// time on the calling thread, row by row through the run encoders: decode a
// row to floats, re-express it (channel copy within one mode, else through
// straight RGBA), encode it into the new tile.

#include "libs/raster/surface.hpp"

#include <cstring>
#include <unordered_map>

#include "libs/raster/pixel.hpp"

namespace marblewick_raster {

namespace {

using marblewick_color::PixelFormat;

// One tile row of source samples, RGBA and target samples, allocated once
// per conversion.
std::size_t row_buffer_floats(const PixelFormat& from, const PixelFormat& to) {
  return TILE_ROW_PIXELS * (from.samples() + 4 + to.samples());
}

// Converts every pixel of `src` (in `from`) into `dst` (in `to`), under one
// read and one write lease for the whole tile. Each pixel becomes what
// convert_pixel gives for it.
void convert_tile(const Tile& src, Tile& dst, const PixelFormat& from, const PixelFormat& to,
                  std::span<float> buffer) {
  const auto in_lease = src.bytes();
  auto out_lease = dst.bytes_mut();
  const std::span<const std::uint8_t> in = as_u8(in_lease.bytes());
  const std::span<std::uint8_t> out = as_u8(out_lease.bytes());
  if (from == to) {
    // Decoding and re-encoding in one format gives back every byte.
    std::memcpy(out.data(), in.data(), TILE_PIXELS * from.pixel_bytes());
    return;
  }

  const std::size_t from_samples = from.samples(), to_samples = to.samples();
  const std::size_t from_row_bytes = TILE_ROW_PIXELS * from.pixel_bytes();
  const std::size_t to_row_bytes = TILE_ROW_PIXELS * to.pixel_bytes();
  const std::span<float> src_row = buffer.first(TILE_ROW_PIXELS * from_samples);
  const std::span<float> rgba = buffer.subspan(src_row.size(), TILE_ROW_PIXELS * 4);
  const std::span<float> dst_row =
      buffer.subspan(src_row.size() + rgba.size(), TILE_ROW_PIXELS * to_samples);
  const std::size_t channels = marblewick_color::channels(from.mode);

  for (std::size_t row = 0; row < TILE_ROW_PIXELS; ++row) {
    decode_samples(from.sample, in.subspan(row * from_row_bytes, from_row_bytes), src_row);
    if (from.mode == to.mode) {
      const float* s = src_row.data();
      float* d = dst_row.data();
      for (std::size_t i = 0; i < TILE_ROW_PIXELS; ++i, s += from_samples, d += to_samples) {
        for (std::size_t c = 0; c < channels; ++c) d[c] = s[c];
        if (to.alpha) d[channels] = from.alpha ? s[channels] : 1.0f;
      }
    } else {
      to_rgba_pixels(from, TILE_ROW_PIXELS, src_row, rgba);
      from_rgba_pixels(to, TILE_ROW_PIXELS, rgba, dst_row);
    }
    encode_samples(to.sample, dst_row, out.subspan(row * to_row_bytes, to_row_bytes));
  }
}

// Both forms: `tile_for(result, pos)` gives the result's tile at `pos` for
// writing, or the error to return.
template <class TileFor>
std::expected<Surface, AllocationError> convert_surface(const Surface& source,
                                                        const PixelFormat& to,
                                                        std::vector<float>& buffer,
                                                        TileFor&& tile_for) {
  const PixelFormat& from = source.format();
  Surface result = Surface::with_default(to, convert_pixel(from, to, source.default_pixel()));
  if (source.tiles().empty()) return result;

  // Source tiles by identity (serial) -> their converted copy.
  std::unordered_map<std::uint64_t, SharedTile> converted;
  for (const auto& [pos, tile] : source.tiles()) {
    if (const auto done = converted.find(tile.serial()); done != converted.end()) {
      result.put_tile(pos, done->second);
      continue;
    }
    std::expected<std::reference_wrapper<Tile>, AllocationError> target = tile_for(result, pos);
    if (!target) return std::unexpected(target.error());
    convert_tile(*tile, target->get(), from, to, buffer);
    converted.emplace(tile.serial(), *result.tile(pos));
  }
  return result;
}

}  // namespace

Surface Surface::convert(const PixelFormat& format) const {
  std::vector<float> buffer(row_buffer_floats(format_, format));
  auto result =
      convert_surface(*this, format, buffer,
                      [](Surface& s, marblewick_geom::TileCoord pos)
                          -> std::expected<std::reference_wrapper<Tile>, AllocationError> {
                        return std::ref(s.tile_mut(pos));
                      });
  return std::move(*result);  // the plain form never returns an error
}

std::expected<Surface, AllocationError> Surface::try_convert(const PixelFormat& format) const {
  std::vector<float> buffer;
  const std::size_t floats = row_buffer_floats(format_, format);
  if (auto ok = try_allocate(floats * sizeof(float), [&] { buffer.resize(floats); }); !ok) {
    return std::unexpected(ok.error());
  }
  return convert_surface(*this, format, buffer, [](Surface& s, marblewick_geom::TileCoord pos) {
    return s.try_tile_mut(pos);
  });
}

}  // namespace marblewick_raster
