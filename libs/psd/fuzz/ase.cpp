// Arbitrary bytes as a swatch exchange file. What reads writes a file
// that reads back to the same entries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/ase.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = ase::parse(std::span(data, size));
  if (!read) return 0;
  const auto written = ase::write(*read);
  check(written.has_value());
  const auto back = ase::parse(*written);
  check(back.has_value() && *back == *read);
  return 0;
}
