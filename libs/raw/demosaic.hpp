#pragma once
// The demosaicing methods, the bordered plane every demosaic runs on, and
// the pattern seen from the crop's top-left.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "libs/raw/color.hpp"

namespace marblewick_raw::sensor {
struct Cfa;
}

namespace marblewick_raw::demosaic {

// The method, in this order; only a Bayer pattern honours it.
enum class Demosaic : std::uint8_t { Bilinear, MalvarHeCutler, Ahd };

// "bilinear", "mhc", "ahd".
std::string_view id(Demosaic method);
// The ASCII-lowered text against "bilinear", "fast", "mhc", "malvar", "ahd",
// "best".
std::optional<Demosaic> from_id(std::string_view text);

// A CFA cut at a sensor position: cells row by row, each 0..2, at most
// 16 x 16.
struct Pattern {
  std::vector<std::uint8_t> cells;
  std::size_t width = 1;
  std::size_t height = 1;

  static Pattern of(const sensor::Cfa& cfa, std::size_t x, std::size_t y);
  friend bool operator==(const Pattern&, const Pattern&) = default;
};

// The plane with a 6-sample border: image sample (x, y) lives at
// data[(y + 6) x stride + x + 6]; the border mirrors without repeating the
// edge sample.
struct Padded {
  static constexpr std::size_t kPad = 6;
  std::vector<float> data;
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t stride = 0;  // width + 12
};

// Bayer methods: width x height x 3 floats in camera RGB, zeros for an
// empty image or a short plane. `camera_to_xyz` and `bands_in_flight` serve
// AHD only.
std::vector<float> demosaic(const Padded& plane, std::array<std::uint8_t, 4> phase, Demosaic method,
                            const color::Mat3& camera_to_xyz, std::size_t bands_in_flight);
// Every other pattern.
std::vector<float> demosaic_cfa(const Padded& plane, const Pattern& pattern);

}  // namespace marblewick_raw::demosaic
