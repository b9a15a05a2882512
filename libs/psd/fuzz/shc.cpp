// Arbitrary bytes as a contour file. What reads writes a file that reads
// back to the same contours.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/shc.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = shc::parse(std::span(data, size));
  if (!read) return 0;
  const auto written = shc::write(*read);
  check(written.has_value());
  const auto back = shc::parse(*written);
  check(back.has_value() && *back == *read);
  return 0;
}
