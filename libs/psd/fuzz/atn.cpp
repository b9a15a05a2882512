// Arbitrary bytes as an action file. What reads writes a file that reads
// back to the same set (compared as written bytes, since a NaN in a
// descriptor is unequal to itself), and labels never fail.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/atn.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = atn::parse(std::span(data, size));
  if (!read) return 0;
  for (const auto& a : read->actions)
    for (const auto& s : a.steps) (void)s.label();
  const auto written = atn::write(*read);
  check(written.has_value());
  const auto back = atn::parse(*written);
  check(back.has_value() && back->notes.empty() && back->actions.size() == read->actions.size());
  check(atn::write(*back) == written);
  return 0;
}
