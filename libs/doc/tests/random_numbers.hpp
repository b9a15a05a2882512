#pragma once
// Random numbers for the tests that round-trip random records.

#include <bit>
#include <cmath>
#include <iterator>
#include <random>

namespace marblewick_doc::testing {

// A finite double from random bits, or one of a few edge values.
inline double random_double(std::mt19937_64& rng) {
  static const double edges[] = {0.0, -0.0, 0.1, 1e-300, 1e300, -5.5, 4503599627370497.0};
  if (rng() % 4 == 0) return edges[rng() % std::size(edges)];
  for (;;) {
    const double d = std::bit_cast<double>(rng());
    if (std::isfinite(d)) return d;
  }
}

}  // namespace marblewick_doc::testing
