// Inverting the ink model into the Lab-to-CMYK tables.

#include <cstdint>
#include <optional>
#include <vector>

#include "libs/base/num_cast.hpp"
#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"
#include "libs/cms/synth/coated_profile.hpp"
#include "libs/cms/synth/separation.hpp"

namespace marblewick_cms::synth {

Clut b2a_table(const CmykModel& model, const CmykSynthOptions& options,
               const GamutBoundary* boundary) {
  const std::size_t n = options.b2a_grid;
  if (n == 0) MW_PANIC("CMYK synthesis grid needs at least one point");

  // Grid values in the legacy 16-bit Lab encoding. A one-point grid sits at
  // code 0 rather than dividing by zero.
  auto fraction = [n](std::size_t i) {
    return n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
  };
  auto lightness = [&](std::size_t i) { return fraction(i) * 100.0 * 65535.0 / 65280.0; };
  auto opponent = [&](std::size_t i) { return fraction(i) * 65535.0 / 256.0 - 128.0; };

  constexpr std::size_t kInks = 4;
  const std::size_t row_length = n * kInks;
  std::vector<float> data(n * n * row_length);

  // One task per row of constant L* and a*. Along the row each point starts
  // from its neighbour's separation, so a row is solved in order; rows write
  // disjoint slices and the table does not depend on scheduling.
  const auto rows = marblewick_base::narrow<std::int64_t>(n * n);
  marblewick_base::parallel_for_each(rows, [&](std::int64_t r) {
    const auto row = static_cast<std::size_t>(r);
    const double l_star = lightness(row / n);
    const double a_star = opponent(row % n);
    float* out = data.data() + row * row_length;
    std::optional<Triple> seed;
    for (std::size_t l = 0; l < n; ++l) {
      Triple target{l_star, a_star, opponent(l)};
      if (boundary != nullptr) target = compress_into_gamut(*boundary, target);
      const Separation s = separate(model, options, target, seed);
      out[0] = static_cast<float>(s.c);
      out[1] = static_cast<float>(s.m);
      out[2] = static_cast<float>(s.y);
      out[3] = static_cast<float>(s.k);
      out += kInks;
      seed = Triple{s.c, s.m, s.y};
    }
  });

  const auto side = marblewick_base::narrow<std::uint32_t>(n);
  return Clut({side, side, side}, static_cast<std::uint32_t>(kInks), std::move(data));
}

}  // namespace marblewick_cms::synth
