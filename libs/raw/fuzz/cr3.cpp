// Arbitrary bytes as a CR3 box tree (the brand is forced so the walk
// always runs): previews lie inside the file, the lists stay bounded.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libs/raw/cr3.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  if (file.size() >= 12) std::memcpy(file.data() + 4, "ftypcrx ", 8);
  const auto found = marblewick_raw::cr3::read(file);
  if (found.previews.size() > 128 || found.media.size() > 128) std::abort();
  for (const auto& p : found.previews) {
    if (p.bytes.data() < file.data() || p.bytes.data() + p.bytes.size() > file.data() + file.size()) std::abort();
    if (p.width == 0 || p.height == 0) std::abort();
  }
  if (found.orientation && (*found.orientation < 1 || *found.orientation > 8)) std::abort();
  return 0;
}
