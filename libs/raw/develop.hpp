#pragma once
// Sensor development: a decoded sensor record and the settings in, 16-bit
// ProZovov RGB with gamma 1.8 out.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "libs/raw/color.hpp"
#include "libs/raw/demosaic.hpp"
#include "libs/raw/error.hpp"
#include "libs/raw/limits.hpp"
#include "libs/raw/look.hpp"
#include "libs/raw/sensor/record.hpp"

namespace marblewick_raw::develop {

// The white-balance choice.
struct AsShot {
  friend bool operator==(const AsShot&, const AsShot&) = default;
};
struct GreyWorld {
  friend bool operator==(const GreyWorld&, const GreyWorld&) = default;
};
struct Multipliers {
  color::Vec3 rgb{};
  friend bool operator==(const Multipliers&, const Multipliers&) = default;
};
using WhiteBalance = std::variant<AsShot, GreyWorld, Multipliers>;

// Filled by the caller in every field; development only reads it.
struct DevelopOptions {
  WhiteBalance white_balance = AsShot{};
  std::optional<look::CameraLook> look;
  double exposure_ev = 0;
  Limits limits;  // max_bytes is the working-memory limit
  float shadows = 0;
  float highlights = 0;
  float clarity = 0;
  float texture = 0;
  float dehaze = 0;
  bool upright = true;
  demosaic::Demosaic demosaic = demosaic::Demosaic::Ahd;
};

struct Developed {
  std::vector<std::uint16_t> pixels;  // RGB interleaved, gamma 1.8
  std::uint32_t width = 0;            // after orientation
  std::uint32_t height = 0;
  std::vector<std::string> warnings;  // the sensor's, then development's
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<std::string> cfa_layout;  // "RGGB", or pattern rows joined with "/"
  std::uint64_t sensor_width = 0;
  std::uint64_t sensor_height = 0;
  color::Vec3 multipliers{};  // divided by the smallest
  double baseline_exposure = 0;
  std::uint16_t orientation = 1;
  sensor::RawFormat format = sensor::RawFormat::Dng;
};

std::expected<Developed, RawError> develop_sensor(const sensor::Sensor& sensor,
                                                  const DevelopOptions& options);

}  // namespace marblewick_raw::develop
