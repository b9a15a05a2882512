// Arbitrary bytes as a gradient file. Every number read is in its range,
// and what reads writes a file that reads back to as many gradients and
// stops.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/grd.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

bool unit(float v) { return v >= 0.0f && v <= 1.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = grd::parse(std::span(data, size));
  if (!read) return 0;
  for (const auto& g : *read) {
    for (const auto& s : g.stops) check(unit(s.location) && unit(s.midpoint));
    for (const auto& t : g.transparency)
      check(unit(t.location) && unit(t.opacity) && unit(t.midpoint));
  }
  const auto back = grd::parse(grd::write(*read));
  check(back.has_value() && back->size() == read->size());
  for (std::size_t i = 0; i < read->size(); ++i)
    check((*back)[i].stops.size() == (*read)[i].stops.size() &&
          (*back)[i].transparency.size() == (*read)[i].transparency.size() &&
          (*back)[i].noise == (*read)[i].noise);
  return 0;
}
