// Arbitrary bytes as an action file. What reads writes a file that reads
// back to the same set, without the reader's notes.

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
  auto read = atn::parse(std::span(data, size));
  if (!read) return 0;
  for (const auto& a : read->actions)
    for (const auto& s : a.steps) (void)s.label();
  const auto written = atn::write(*read);
  check(written.has_value());
  const auto back = atn::parse(*written);
  read->notes.clear();
  check(back.has_value() && *back == *read);
  return 0;
}
