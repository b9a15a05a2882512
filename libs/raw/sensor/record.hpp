#pragma once
// The decoded sensor record every raw decoder fills and development reads,
// with the small types that travel inside it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "libs/raw/color.hpp"
#include "libs/raw/opcodes.hpp"

namespace marblewick_raw::sensor {

// The identified raw family; one byte, codes as listed.
enum class RawFormat : std::uint8_t { Dng, Cr2, Cr3, Nef, Arw, Pef, Orf, Rw2, Raf, TiffEp };

// "DNG", "CR2", ... "TIFF/EP raw".
std::string_view label(RawFormat format);
// The label used when nothing was identified.
inline constexpr std::string_view kUnidentifiedLabel = "camera raw";

// Colour indices: 0 red, 1 green, 2 blue; green wherever a look-up falls
// outside the stored cells.
inline constexpr std::uint8_t kRed = 0, kGreen = 1, kBlue = 2;

// The colour filter array of a sensor.
struct Cfa {
  std::vector<std::uint8_t> colors;  // row by row
  std::size_t width = 0;             // pattern columns
  std::size_t height = 0;            // pattern rows
  std::size_t origin_x = 0;          // sensor column of cell (0, 0)
  std::size_t origin_y = 0;

  // Four of "R", "G", "B" in reading order; nothing otherwise.
  static std::optional<Cfa> bayer(std::string_view letters);
  std::uint8_t color_at(std::size_t x, std::size_t y) const;
  // Colours of (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1).
  std::array<std::uint8_t, 4> phase(std::size_t x, std::size_t y) const;
  bool is_bayer() const;
  // Whether development can use it with `samples_per_pixel`: 1..16 a side,
  // width x height colours, each 0..2, one sample per pixel.
  bool is_valid_for(std::size_t samples_per_pixel) const;

  friend bool operator==(const Cfa&, const Cfa&) = default;
};

// "R", "G", "B" for 0, 1, 2 (2 for anything above).
char color_letter(std::uint8_t color);
// "RGGB" for a phase; rows joined with "/" for a larger pattern.
std::string phase_label(const std::array<std::uint8_t, 4>& phase);

// The black level of every sensor position.
struct BlackLevels {
  std::vector<float> pattern;     // repeat cells row by row, samples per pixel values each
  std::vector<float> per_column;  // from the active area's left edge; may be empty
  std::vector<float> per_row;     // from the active area's top edge; may be empty
  std::size_t repeat_rows = 1;
  std::size_t repeat_cols = 1;

  static BlackLevels uniform(float value) { return {{value}, {}, {}, 1, 1}; }
  // Black of sample `s` at (x, y), with the active area's origin at (ax, ay).
  float at(std::size_t x, std::size_t y, std::size_t s, std::size_t samples_per_pixel,
           std::size_t ax, std::size_t ay) const;

  friend bool operator==(const BlackLevels&, const BlackLevels&) = default;
};

struct Area {
  std::uint64_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Area&, const Area&) = default;
};

// The decoded sensor data; moved whole to its caller.
struct Sensor {
  color::ColorInfo color;
  std::optional<color::Vec3> camera_multipliers;  // R, G, B; green 1
  std::vector<std::uint16_t> samples;             // width x height x samples_per_pixel
  BlackLevels black = BlackLevels::uniform(0);
  std::vector<opcodes::GainMap> gain_maps;
  std::vector<std::pair<float, float>> tone_curve;  // x ascending; empty for none
  std::vector<std::string> notes;                   // warnings, in order
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<Cfa> cfa;  // absent for linear or monochrome data
  std::optional<std::vector<std::uint16_t>> linearization;
  std::uint64_t width = 0, height = 0;
  std::uint64_t samples_per_pixel = 1;
  Area active_area;
  Area crop;
  double baseline_exposure = 0;  // EV
  std::array<float, 3> white{};  // clipping level per plane
  float black_point_strength = 0;
  std::uint16_t orientation = 1;  // EXIF 1..8
  RawFormat format = RawFormat::Dng;
};

}  // namespace marblewick_raw::sensor
