// Arbitrary bytes as a list of tagged blocks, in a PSD and in a PSB file.
// What reads must write back at the alignment of a layer record to the
// very bytes read (padding as found, trailing bytes appended), and every
// block's typed value must decode or fail without touching the block.

#include "libs/psd/tagged.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

void walk(std::span<const std::uint8_t> bytes, bool psb) {
  io::Reader r(bytes);
  const auto blocks = tagged::read_blocks(r, psb);
  if (!blocks) return;
  check(r.at_end());
  io::Bytes out;
  for (const tagged::TaggedBlock& b : blocks->blocks) {
    const tagged::TaggedBlock before = b;
    (void)b.parsed();
    check(b == before);
    check(tagged::TaggedBlock::write_parts(out, b.signature, b.key, b.data, b.padding, psb, 2)
              .has_value());
  }
  out.insert(out.end(), blocks->trailing.begin(), blocks->trailing.end());
  check(std::equal(out.begin(), out.end(), bytes.begin(), bytes.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  walk(bytes, false);
  walk(bytes, true);
  return 0;
}
