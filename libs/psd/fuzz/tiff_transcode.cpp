// Arbitrary bytes as layered-TIFF PSD data converted between byte
// orders: a list of tagged blocks in either order and layout, and a list of
// image resources. Big-endian data converted to big-endian comes out as the
// very bytes it went in as (little-endian data may not: type-layer text
// stored big-endian inside it is rewritten little-endian); a conversion
// never grows the data, and resources keep their size.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/tiff/transcode.hpp"

namespace {

using namespace marblewick_psd::tiff::transcode;

// Fuzzing runs under -rss_limit_mb: keep the output admitted well below it.
constexpr std::uint64_t kBudget = 256ull << 20;

void check(bool ok) {
  if (!ok) std::abort();
}

void blocks(std::span<const std::uint8_t> bytes, bool psb) {
  const auto same = transcode_blocks(bytes, psb, false, false, kBudget);
  if (same) check(std::equal(same->bytes.begin(), same->bytes.end(), bytes.begin(), bytes.end()));
  const auto little = transcode_blocks(bytes, psb, true, true, kBudget);
  if (little) check(little->bytes.size() == bytes.size());
  const auto big = transcode_blocks(bytes, psb, true, false, kBudget);
  if (!big) return;
  check(big->bytes.size() <= bytes.size());
  const auto back = transcode_blocks(big->bytes, psb, false, true, kBudget);
  if (back) check(back->bytes.size() <= big->bytes.size());
}

void resources(std::span<const std::uint8_t> bytes) {
  for (const bool le : {true, false}) {
    const auto same = transcode_resources(bytes, le, le, kBudget);
    if (same) check(std::equal(same->bytes.begin(), same->bytes.end(), bytes.begin(), bytes.end()));
    const auto other = transcode_resources(bytes, le, !le, kBudget);
    if (other) check(other->bytes.size() == bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  blocks(bytes, false);
  blocks(bytes, true);
  resources(bytes);
  return 0;
}
