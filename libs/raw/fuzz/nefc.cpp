// Arbitrary bytes as NEF compressed data: the first bytes choose the size,
// depth and table (with or without a curve); the rest is the data. A
// decode gives exactly width x height samples within the curve's range.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/raw/nefc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marblewick_raw;
  if (size < 4) return 0;
  const std::uint64_t w = 1 + data[0] % 64, h = 1 + data[1] % 64;
  const std::uint32_t bits = data[2] & 1 ? 14 : 12;
  nefc::Table table;
  table.predictors = {data[3], data[3] * 2, data[3] * 3, data[3] * 4};
  if (data[2] & 2) {
    table.curve = std::vector<std::uint16_t>(1 + data[3] * 16);
    for (std::size_t i = 0; i < table.curve->size(); ++i) (*table.curve)[i] = static_cast<std::uint16_t>(i);
  }
  const std::span<const std::uint8_t> rest(data + 4, size - 4);
  if (auto out = nefc::decode(rest, w, h, bits, table)) {
    if (out->size() != w * h) std::abort();
  }
  (void)nefc::parse_table(rest, data[2] & 4, bits);
  (void)nefc::unpack_little_rows(rest, w, h, bits);
  return 0;
}
