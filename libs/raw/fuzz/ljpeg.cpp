// Arbitrary bytes through the lossless JPEG decoder under a small sample
// budget: a decoded frame holds exactly width x height x components samples
// and never more than the budget.

#include "libs/raw/ljpeg.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t kBudget = 1 << 16;
  const auto d = marblewick_raw::ljpeg::decode(std::span<const std::uint8_t>(data, size), kBudget);
  if (d) {
    const std::uint64_t n = std::uint64_t{d->width} * d->height * d->components;
    if (n > kBudget || d->samples.size() != n) std::abort();
  }
  return 0;
}
