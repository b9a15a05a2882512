// Arbitrary bytes through the TIFF structure reader: the walk, every typed
// read of every entry, and the text reads. Nothing may read outside the
// bytes; every list is bounded.

#include "libs/raw/tiff.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void walk(const marblewick_raw::tiff::Tiff& t) {
  const auto ifds = t.all_ifds();
  check(ifds.size() <= 64);
  for (const auto& ifd : ifds) {
    check(!ifd.entries.empty() && ifd.entries.size() <= 4096);
    for (const auto& e : ifd.entries) {
      check(t.uints(e).size() <= (1u << 20));
      for (std::uint64_t i = 0; i < 4; ++i) {
        (void)t.uint(e, i);
        (void)t.float_at(e, i);
      }
      if (auto raw = t.raw(e)) {
        check(raw->empty() || (raw->data() >= t.data.data() && raw->data() + raw->size() <= t.data.data() + t.data.size()));
      }
      (void)t.tag_floats(ifd.entries, e.tag);
      (void)t.tag_ascii(ifd.entries, e.tag);
    }
  }
  (void)t.first_ascii(ifds, 271);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto t = marblewick_raw::tiff::Tiff::from_header(bytes)) {
    walk(*t);
    // The same bytes in the other byte order, from an offset the input names.
    t->little_endian = !t->little_endian;
    walk(*t);
  }
  return 0;
}
