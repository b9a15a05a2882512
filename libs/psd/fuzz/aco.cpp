// Arbitrary bytes as a swatch file. What reads writes a file that reads
// back to the same swatches with names, whose sections cover it whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/aco.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto len = aco::sections_len(bytes);
  if (len) check(*len <= size);
  const auto read = aco::parse(bytes);
  if (!read) return 0;
  const auto written = aco::write(read->first);
  check(written.has_value());
  const auto back = aco::parse(*written);
  check(back.has_value() && back->second && back->first == read->first);
  check(aco::sections_len(*written) == written->size());
  return 0;
}
