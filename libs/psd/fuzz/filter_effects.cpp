// Arbitrary bytes through the smart-filter effects block under a 256 MiB
// decode budget. A body that parses writes canonical bytes that read back
// to the same items and write again unchanged; every item's mask decodes
// or is refused, never allocated past the budget.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/filter_effects.hpp"

namespace {

using namespace marblewick_psd;

constexpr std::uint64_t kBudget = 256u << 20;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fx = filter_effects::FilterEffects::parse(std::span<const std::uint8_t>(data, size));
  if (!fx) return 0;
  const auto written = fx->to_bytes();
  const auto again = filter_effects::FilterEffects::parse(written);
  check(again.has_value() && *again == *fx);
  check(again->to_bytes() == written);
  for (const auto& item : fx->items) {
    const auto mask = item.decoded_mask(kBudget);
    if (mask) check(mask->rect == item.mask->rect);
  }
  return 0;
}
