// Arbitrary bytes as a whole PSD or PSB file under a 256 MiB decode
// budget; the first byte says whether the merged image is decoded now.
// What reads writes a file that reads again and writes back unchanged;
// the merged image, the layer tree and the layer-block lookup answer or
// fail, never allocating past the budget.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/file.hpp"

namespace {

using namespace marblewick_psd;

constexpr std::uint64_t kBudget = 256u << 20;

void check(bool ok) {
  if (!ok) std::abort();
}

auto read(std::span<const std::uint8_t> bytes, bool decode) {
  io::Reader r(bytes);
  return file::PsdFile::from_bytes_and_merged_recovering(
      r, [decode](const file::PsdFile&) { return decode; }, file::can_recover_layers, kBudget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool decode = data[0] & 1;
  const auto f = read(std::span<const std::uint8_t>(data + 1, size - 1), decode);
  if (!f) return 0;
  const file::PsdFile& psd = f->first;
  (void)psd.merged_has_alpha();
  (void)psd.unreadable_layer_block();
  (void)psd.layer_tree_max_depth(100);
  (void)psd.composite_rgba8(kBudget);
  const auto written = psd.to_bytes();
  if (!written) return 0;
  const auto back = read(*written, decode);
  check(back.has_value());
  const auto again = back->first.to_bytes();
  check(again.has_value() && *again == *written);
  return 0;
}
