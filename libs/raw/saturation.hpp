#pragma once
// Clipped-highlight recovery for files whose declared white level sits
// above the sensor's real saturation: a saturation spike below the white
// level is found per CFA colour and raised to the white level.

#include <array>
#include <cstdint>
#include <optional>

#include "libs/raw/sensor/record.hpp"

namespace marblewick_raw::saturation {

// The saturation value of red, green and blue, where a spike is found.
std::array<std::optional<std::uint16_t>, 3> saturation_points(const sensor::Sensor& sensor);

// The sensor with the samples from each saturation point up to the white
// level raised to it; unchanged when nothing applies. Never fails.
sensor::Sensor lift_clipped(sensor::Sensor sensor);

}  // namespace marblewick_raw::saturation
