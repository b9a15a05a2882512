// Sampling the ink model into the CMYK-to-Lab table.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "libs/base/num_cast.hpp"
#include "libs/base/panic.hpp"
#include "libs/cms/synth/coated_profile.hpp"

namespace marblewick_cms::synth {
namespace {

// Legacy 16-bit Lab encoding ("mft2"), as a fraction of 65535.
constexpr double kLegacyWhiteL = 100.390625;  // L* of code 65535

double unit(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

Clut a2b_table(const CmykModel& model, const CmykSynthOptions& options) {
  const std::size_t g = options.a2b_grid;
  if (g == 0) MW_PANIC("CMYK synthesis grid needs at least one point");

  // Grid coordinates are divided in single precision, as a table's own
  // sampling does, then widened.
  std::vector<double> coordinate(g, 0.0);
  if (g > 1) {
    for (std::size_t i = 0; i < g; ++i) {
      coordinate[i] = static_cast<double>(static_cast<float>(i) / static_cast<float>(g - 1));
    }
  }

  std::vector<float> data;
  data.reserve(g * g * g * g * 3);
  for (std::size_t c = 0; c < g; ++c) {
    for (std::size_t m = 0; m < g; ++m) {
      for (std::size_t y = 0; y < g; ++y) {
        for (std::size_t k = 0; k < g; ++k) {
          const Triple lab =
              model.lab(coordinate[c], coordinate[m], coordinate[y], coordinate[k]);
          data.push_back(static_cast<float>(unit(lab[0] / kLegacyWhiteL)));
          data.push_back(static_cast<float>(unit(((lab[1] + 128.0) * 256.0) / 65535.0)));
          data.push_back(static_cast<float>(unit(((lab[2] + 128.0) * 256.0) / 65535.0)));
        }
      }
    }
  }
  const auto side = marblewick_base::narrow<std::uint32_t>(g);
  return Clut({side, side, side, side}, 3, std::move(data));
}

}  // namespace marblewick_cms::synth
