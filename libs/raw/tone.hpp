#pragma once
// The local exposure model of tone mapping and the haze estimate: built by
// development and by re-toning, read per pixel by every worker.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace marblewick_raw::tone {

// One fitted gain model on a grid (gains in stops).
struct Upsampled {
  std::vector<float> slope;   // stops of gain per stop of luminance, per cell
  std::vector<float> offset;  // stops of gain at log2 luminance 0, per cell
  std::size_t grid_width = 0;
  std::size_t grid_height = 0;
  float log_floor = 0;
};

// Shadows, highlights, clarity, texture: percentages, neutral 0.
struct ToneAmounts {
  float shadows = 0;
  float highlights = 0;
  float clarity = 0;
  float texture = 0;
};

struct ToneMap {
  std::optional<Upsampled> tonal;   // from shadows, highlights, clarity
  std::optional<Upsampled> detail;  // from texture
  std::size_t width = 0;
  std::size_t height = 0;
  float black = 0;  // black point in linear luminance; 0 when unused

  // A gain between 1/64 and 64 for luminance `l` at pixel (x, y).
  float gain(std::size_t x, std::size_t y, float l) const;
};

// The haze estimate; a Dehaze of 0 is no record at all.
struct Haze {
  std::vector<float> transmission;  // per grid cell, 0.1..1; empty when adding a veil
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t grid_width = 0;
  std::size_t grid_height = 0;
  std::array<float, 3> airlight{};  // linear ProZovov RGB, each at least 1e-6
  float veil = 0;                   // -0.22 x s for a negative strength s
};

}  // namespace marblewick_raw::tone
