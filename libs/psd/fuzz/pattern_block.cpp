// Arbitrary bytes as the body of a pattern block, under 256 MiB budgets so
// that a hostile size is refused, never allocated. Patterns that read
// write a block that reads back to the same pixels, sizes and modes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/patterns.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  patterns::PatternBudgets budgets{256u << 20, 256u << 20};
  const auto read = patterns::parse_pattern_block_with(std::span(data, size), budgets);
  if (!read) return 0;
  const auto block = patterns::write_pattern_block(*read);
  check(block.has_value());
  patterns::PatternBudgets again{256u << 20, 256u << 20};
  const auto back = patterns::parse_pattern_block_with(*block, again);
  check(back.has_value() && back->size() == read->size());
  for (std::size_t i = 0; i < read->size(); ++i) {
    const auto& a = (*read)[i];
    const auto& b = (*back)[i];
    check(a.planes == b.planes && a.alpha == b.alpha && a.width == b.width &&
          a.height == b.height && a.depth == b.depth && a.mode == b.mode &&
          a.color_table == b.color_table);
  }
  return 0;
}
