#include "libs/psd/pixels.hpp"

#include "libs/base/memory.hpp"
#include "libs/base/num_cast.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

namespace marblewick_psd::pixels {

using error::Limit;
using error::PsdError;
using header::ColorMode;

namespace {

// n bytes of `fill`, after asking whether the system has the memory: on
// Linux an allocation that succeeds proves nothing.
PsdResult<std::vector<std::uint8_t>> admitted(std::uint64_t n, std::uint8_t fill, Limit refused) {
  if (!marblewick_base::fits_in_memory(n)) return std::unexpected(PsdError::limit(refused));
  try {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(n), fill);
  } catch (const std::bad_alloc&) {
    return std::unexpected(PsdError::limit(refused));
  } catch (const std::length_error&) {
    return std::unexpected(PsdError::limit(refused));
  }
}

PsdResult<std::vector<std::uint8_t>> bits_to_u8(std::span<const std::uint8_t> plane,
                                                std::uint64_t width, std::uint64_t height) {
  const auto n = marblewick_base::checked_mul(width, height);
  if (!n) return std::unexpected(PsdError::limit(Limit::PlaneSizeOverflow));
  // White unless a stored bit says black; missing bytes stay white.
  auto out = admitted(*n, 255, Limit::ConvertedPlaneMemory);
  if (!out) return out;
  const std::uint64_t row_bytes = width / 8 + (width % 8 != 0);
  for (std::uint64_t y = 0; y < height; ++y) {
    const std::uint64_t row = y * row_bytes;
    if (row >= plane.size()) break;
    std::uint8_t* dst = out->data() + y * width;
    const std::uint64_t stored = std::min(width, (plane.size() - row) * 8);
    for (std::uint64_t x = 0; x < stored; ++x)
      if ((plane[row + x / 8] >> (7 - x % 8)) & 1) dst[x] = 0;
  }
  return out;
}

// s x 255 / 65535 rounded to nearest, halves up.
constexpr std::uint8_t u16_to_u8(std::uint32_t s) {
  return static_cast<std::uint8_t>((s * 255 + 32767) / 65535);
}

std::uint8_t f32_to_u8(std::uint32_t bits) {
  const float f = std::bit_cast<float>(bits);
  if (std::isnan(f)) return 0;
  // std::round halves away from zero; the clamp keeps it in 0 to 255.
  return static_cast<std::uint8_t>(std::round(std::clamp(f, 0.0f, 1.0f) * 255.0f));
}

// The planes a mode interleaves; 0 for the modes that are not.
std::size_t planes_for(ColorMode mode) {
  switch (mode.kind) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Indexed:
    case ColorMode::Duotone: return 1;
    case ColorMode::Rgb: return 3;
    case ColorMode::Cmyk: return 4;
    case ColorMode::Multichannel:
    case ColorMode::Lab:
    case ColorMode::Unknown: break;
  }
  return 0;
}

}  // namespace

PsdResult<std::vector<std::uint8_t>> plane_to_u8(std::span<const std::uint8_t> plane,
                                                 std::uint16_t depth, std::uint64_t width,
                                                 std::uint64_t height) {
  switch (depth) {
    case 1: return bits_to_u8(plane, width, height);
    case 8: {
      auto out = admitted(plane.size(), 0, Limit::ConvertedPlaneMemory);
      if (out) std::copy(plane.begin(), plane.end(), out->begin());
      return out;
    }
    case 16: {
      auto out = admitted(plane.size() / 2, 0, Limit::ConvertedPlaneMemory);
      if (!out) return out;
      const std::uint8_t* src = plane.data();
      for (std::uint8_t& v : *out) {
        v = u16_to_u8((std::uint32_t{src[0]} << 8) | src[1]);
        src += 2;
      }
      return out;
    }
    case 32: {
      auto out = admitted(plane.size() / 4, 0, Limit::ConvertedPlaneMemory);
      if (!out) return out;
      const std::uint8_t* src = plane.data();
      for (std::uint8_t& v : *out) {
        v = f32_to_u8((std::uint32_t{src[0]} << 24) | (std::uint32_t{src[1]} << 16) |
                      (std::uint32_t{src[2]} << 8) | src[3]);
        src += 4;
      }
      return out;
    }
    default: break;
  }
  return std::unexpected(PsdError::unsupported(fmt::format("depth {}", depth)));
}

PsdResult<std::vector<std::uint8_t>> interleave(
    ColorMode mode, std::span<const std::span<const std::uint8_t>> planes,
    std::optional<std::span<const std::uint8_t>> alpha, std::span<const std::uint8_t> color_table,
    std::uint64_t pixel_count) {
  const std::size_t needed = planes_for(mode);
  if (needed == 0)
    return std::unexpected(
        PsdError::unsupported(fmt::format("rgba8 for color mode {}", mode.debug_text())));
  const std::uint64_t n = pixel_count;
  const bool sizes_match =
      planes.size() == needed &&
      std::all_of(planes.begin(), planes.end(), [n](auto p) { return p.size() == n; }) &&
      (!alpha || alpha->size() == n);
  if (!sizes_match) return std::unexpected(PsdError::invalid("channel size mismatch"));
  // Four bytes a pixel may not pass the decoded-size budget.
  if (n > (std::uint64_t{1} << 31)) return std::unexpected(PsdError::limit(Limit::RgbaOutputBytes));
  if (n == 0) return std::vector<std::uint8_t>{};
  auto out = admitted(4 * n, 255, Limit::RgbaOutputMemory);
  if (!out) return out;

  // One loop per mode, so the common RGB case is a straight copy.
  const auto fill = [&](auto rgb_of) {
    std::uint8_t* px = out->data();
    for (std::uint64_t i = 0; i < n; ++i, px += 4) rgb_of(i, px);
    if (!alpha) return;
    px = out->data();
    for (std::uint64_t i = 0; i < n; ++i, px += 4) px[3] = (*alpha)[i];
  };
  const auto table = [&](std::size_t i) -> std::uint8_t {
    return i < color_table.size() ? color_table[i] : 0;
  };
  switch (mode.kind) {
    case ColorMode::Rgb:
      fill([&](std::uint64_t i, std::uint8_t* px) {
        px[0] = planes[0][i];
        px[1] = planes[1][i];
        px[2] = planes[2][i];
      });
      break;
    case ColorMode::Cmyk:
      // Stored inverted (255 is no ink): the inverted ink scaled by the
      // inverted black, rounded.
      fill([&](std::uint64_t i, std::uint8_t* px) {
        const unsigned k = planes[3][i];
        for (std::size_t c = 0; c < 3; ++c)
          px[c] = static_cast<std::uint8_t>((planes[c][i] * k + 127) / 255);
      });
      break;
    case ColorMode::Indexed:
      fill([&](std::uint64_t i, std::uint8_t* px) {
        const std::size_t t = planes[0][i];
        px[0] = table(t);
        px[1] = table(t + 256);
        px[2] = table(t + 512);
      });
      break;
    default:
      fill([&](std::uint64_t i, std::uint8_t* px) { px[0] = px[1] = px[2] = planes[0][i]; });
      break;
  }
  return out;
}

std::vector<std::uint8_t> unmatte_u8_table() {
  std::vector<std::uint8_t> table(256 * 256);
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned v = 0; v < 256; ++v) {
      unsigned out = v;
      if (a != 0 && a != 255) {
        // Inverts v = (c a + 255 (255 - a)) / 255 with rounding to nearest.
        const unsigned covered = v + a > 255 ? v + a - 255 : 0;
        out = std::min(255u, (a / 2 + 255 * covered) / a);
      }
      table[a * 256 + v] = static_cast<std::uint8_t>(out);
    }
  }
  return table;
}

}  // namespace marblewick_psd::pixels
