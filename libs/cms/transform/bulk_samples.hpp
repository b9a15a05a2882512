#pragma once
// Sample reading, quantisation and the per-run checks shared by the bulk
// conversion files (transform/bulk*.cpp). Private to the transform module.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "libs/cms/transform.hpp"

namespace marblewick_cms::transform::bulk {

// Buffers of this many pixels or more go to the pool, in pieces of
// kPiecePixels (the last piece holds the remainder); smaller ones never do.
inline constexpr std::size_t kParallelPixels = 16384;
inline constexpr std::size_t kPiecePixels = 8192;

// The value of every 8-bit code, b / 255 divided in f32 (a table gives the
// same floats as the division, without it).
inline constexpr std::array<float, 256> kByteValues = [] {
  std::array<float, 256> t{};
  for (std::size_t b = 0; b < 256; ++b) t[b] = static_cast<float>(b) / 255.0f;
  return t;
}();

inline float read_u16(std::uint16_t s) { return static_cast<float>(s) / 65535.0f; }

// clamp(y, 0, 1) * 255 + 0.5, truncated. The comparisons are written so that
// NaN falls to 0; the result never exceeds 255.5 before truncation.
inline std::uint8_t quantise_u8(float y) {
  const float v = y > 0.0f ? (y < 1.0f ? y : 1.0f) : 0.0f;
  const float q = v * 255.0f + 0.5f;
  return static_cast<std::uint8_t>(q < 255.0f ? q : 255.0f);
}

inline std::uint16_t quantise_u16(float y) {
  const float v = y > 0.0f ? (y < 1.0f ? y : 1.0f) : 0.0f;
  const float q = v * 65535.0f + 0.5f;
  return static_cast<std::uint16_t>(q < 65535.0f ? q : 65535.0f);
}

// Copies `extra` samples after the colour of one pixel, bit for bit.
template <class T>
inline void copy_extra_samples(const T* src_pixel, std::size_t in_channels, T* dst_pixel,
                               std::size_t out_channels, std::size_t extra) {
  if (extra != 0) std::memcpy(dst_pixel + out_channels, src_pixel + in_channels, extra * sizeof(T));
}

// Whole pixels both buffers hold.
inline std::size_t pixel_count(std::size_t src_len, std::size_t src_stride, std::size_t dst_len,
                               std::size_t dst_stride) {
  const std::size_t a = src_len / src_stride, b = dst_len / dst_stride;
  return a < b ? a : b;
}

// The contract of one run (the conversions check the strides before anything
// is touched; the run routines recheck so that no run reads or writes outside
// its pixels) and the channel limit, checked once a run has a pixel.
void check_run(const Transform& t, std::size_t src_stride, std::size_t dst_stride,
               std::size_t extra);
void check_channels(const Transform& t);

}  // namespace marblewick_cms::transform::bulk
