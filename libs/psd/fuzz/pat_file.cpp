// Arbitrary bytes as a pattern file, under 256 MiB budgets. A file that
// reads writes one that reads back to the same pixels, sizes and modes.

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
  const patterns::PatternBudgets budgets{256u << 20, 256u << 20};
  const auto read = patterns::parse_pat_file(std::span(data, size), budgets);
  if (!read) return 0;
  const auto file = patterns::write_pat_file(*read);
  check(file.has_value());
  const auto back = patterns::parse_pat_file(*file, budgets);
  check(back.has_value() && back->size() == read->size());
  for (std::size_t i = 0; i < read->size(); ++i)
    check((*read)[i].planes == (*back)[i].planes && (*read)[i].alpha == (*back)[i].alpha &&
          (*read)[i].width == (*back)[i].width && (*read)[i].depth == (*back)[i].depth);
  return 0;
}
