#include "libs/raw/saturation.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace marblewick_raw::saturation {
namespace {

// A monochrome-pattern sensor (all red) whose samples are given as value
// counts, laid out in one row band.
sensor::Sensor sensor_of(const std::vector<std::pair<std::uint16_t, std::size_t>>& counts, float white, float black) {
  sensor::Sensor s;
  s.cfa = sensor::Cfa{{0}, 1, 1, 0, 0};
  for (const auto& [v, n] : counts) s.samples.insert(s.samples.end(), n, v);
  s.width = 100;
  s.height = (s.samples.size() + 99) / 100;
  s.samples.resize(s.width * s.height, 0);
  s.active_area = {0, 0, s.width, s.height};
  s.white = {white, white, white};
  s.black = sensor::BlackLevels::uniform(black);
  return s;
}

TEST(RawSaturation, LiftsASpikeBelowTheWhiteLevel) {
  std::vector<std::pair<std::uint16_t, std::size_t>> counts = {{1000, 200}, {3900, 5000}, {3990, 20}, {4000, 40}};
  for (std::uint16_t v = 3836; v < 3876; ++v) counts.push_back({v, 1});
  auto s = sensor_of(counts, 4095, 256);
  const auto points = saturation_points(s);
  EXPECT_EQ(points[0], 3900);
  EXPECT_FALSE(points[1]);
  const auto lifted = lift_clipped(s);
  std::size_t at_white = 0;
  for (std::uint16_t v : lifted.samples) at_white += v == 4095;
  EXPECT_EQ(at_white, 5000u + 20 + 40);
  EXPECT_EQ(lifted.samples[0], 1000);
}

TEST(RawSaturation, Refusals) {
  // A spike too close to white (3980 >= 4095 - 0.03 x 3839).
  EXPECT_FALSE(saturation_points(sensor_of({{1000, 200}, {3980, 5000}}, 4095, 256))[0]);
  EXPECT_EQ(saturation_points(sensor_of({{1000, 200}, {3979, 5000}}, 4095, 256))[0], 3979);
  // 99 samples are too few even in a small image.
  EXPECT_FALSE(saturation_points(sensor_of({{1000, 200}, {3900, 99}}, 4095, 256))[0]);
  EXPECT_EQ(saturation_points(sensor_of({{1000, 200}, {3900, 100}}, 4095, 256))[0], 3900);
  // Equal counts: the higher value is the peak.
  EXPECT_EQ(saturation_points(sensor_of({{1000, 200}, {3800, 500}, {3900, 500}}, 4095, 256))[0], 3900);
  // White 1000 and black 950: mid + 64 is not below the top.
  EXPECT_FALSE(saturation_points(sensor_of({{960, 200}, {990, 5000}}, 1000, 950))[0]);
  // No CFA, three samples, a linearisation table: unchanged.
  auto s = sensor_of({{1000, 200}, {3900, 5000}}, 4095, 256);
  auto none = s;
  none.cfa.reset();
  EXPECT_EQ(lift_clipped(none).samples, none.samples);
  auto lin = s;
  lin.linearization = std::vector<std::uint16_t>{0, 1};
  EXPECT_EQ(lift_clipped(lin).samples, lin.samples);
}

TEST(RawSaturation, FractionalWhiteLiftsAboveIt) {
  auto s = sensor_of({{1000, 200}, {3900, 5000}, {4095, 3}}, 4095.5f, 256);
  const auto lifted = lift_clipped(s);
  std::size_t at = 0;
  for (std::uint16_t v : lifted.samples) at += v == 4096;
  EXPECT_EQ(at, 5003u);
}

}  // namespace
}  // namespace marblewick_raw::saturation
