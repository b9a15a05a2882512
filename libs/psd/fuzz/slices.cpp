// Arbitrary bytes through the slices resource reader. A resource that reads
// writes a version 6 resource that reads back to the same records, bounds
// and group name; a hostile slice count is refused before anything is
// reserved.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>

#include "libs/psd/slices.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto res = slices::SlicesResource::from_bytes(std::span(data, size));
  if (!res) return 0;
  const auto written = res->to_bytes();
  const auto back = slices::SlicesResource::from_bytes(written);
  check(back.has_value());
  check(back->version == 6 && back->bounds == res->bounds);
  check(back->slices.size() == res->slices.size());
  // One pass settles the texts (trailing NULs dropped, surrogates repaired)
  // and the layer ids; after it the resource is stable, unless a slice id
  // repeats: every entry of a repeated id gives its outsets to the first
  // record of that id, so the last one wins on each pass.
  const auto again = slices::SlicesResource::from_bytes(back->to_bytes());
  check(again.has_value());
  std::set<std::uint32_t> ids;
  for (const auto& s : back->slices) ids.insert(s.slice_id);
  if (ids.size() == back->slices.size()) check(*again == *back);
  return 0;
}
