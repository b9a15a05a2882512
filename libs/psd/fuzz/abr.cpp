// Arbitrary bytes as a brush file, with a 256 MiB sample budget. What
// reads from a sectioned file writes a version 6 file that reads back to
// the same tips, patterns, brush settings and folder count.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/abr.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr std::uint64_t kBudget = 256u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const abr::AbrBudgets budgets{kBudget, kBudget, kBudget};
  const auto read = abr::parse(std::span(data, size), budgets);
  if (!read) return 0;
  if (read->samples.empty() && read->descriptors.empty()) return 0;  // old brushes only
  const auto written = abr::write_v6_folders(2, read->samples, read->patterns, read->descriptors,
                                             read->folders, 1);
  check(written.has_value());
  const auto back = abr::parse(*written, budgets);
  check(back.has_value());
  check(back->samples.size() == read->samples.size() &&
        back->descriptors.size() == read->descriptors.size() &&
        back->patterns.size() == read->patterns.size() &&
        back->folders.size() == read->folders.size());
  // Compared as bytes: a NaN double is unequal to itself.
  for (std::size_t i = 0; i < read->descriptors.size(); ++i)
    check(back->descriptors[i].to_bytes() == read->descriptors[i].to_bytes());
  for (std::size_t i = 0; i < read->samples.size(); ++i)
    check(back->samples[i].data == read->samples[i].data &&
          back->samples[i].width == read->samples[i].width);
  return 0;
}
