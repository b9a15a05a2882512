// Arbitrary bytes through the file header and the small readers that
// follow it. Every read must either succeed or fail without moving the
// reader; a header that reads back must validate and write the same 26
// bytes; no read may allocate more than its input can hold.

#include "libs/psd/header.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/descriptor.hpp"
#include "libs/psd/io.hpp"
#include "libs/psd/layer.hpp"
#include "libs/psd/resources.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

// Runs one read; a failure must leave the reader where it was.
template <class F>
bool read_checked(io::Reader& r, F read) {
  const std::uint64_t before = r.pos();
  const auto result = read(r);
  if (!result) check(r.pos() == before);
  check(r.pos() <= r.data().size());
  return result.has_value();
}

void walk(std::span<const std::uint8_t> bytes, bool little_endian) {
  io::Reader r(bytes, little_endian);
  const std::uint64_t start = r.pos();
  const auto header = header::Header::read(r);
  if (header) {
    check(r.pos() == start + header::Header::SIZE);
    check(header->validate().has_value());
    io::Bytes out;
    header->write(out);
    if (!little_endian) check(std::equal(out.begin(), out.end(), bytes.begin()));
  } else {
    check(r.pos() == start);
  }
  // The rest as a string of small records, in an order the first byte picks.
  const std::uint8_t order = bytes.empty() ? 0 : bytes[0];
  for (int step = 0; step < 64 && !r.at_end(); ++step) {
    bool ok = false;
    switch ((order + step) % 8) {
      case 0: ok = read_checked(r, [](io::Reader& x) { return io::read_pascal(x, 2); }); break;
      case 1: ok = read_checked(r, [](io::Reader& x) { return io::read_pascal(x, 4); }); break;
      case 2: ok = read_checked(r, io::read_unicode_units); break;
      case 3:
        ok = read_checked(r, [](io::Reader& x) {
          auto s = descriptor::UnicodeString::read(x);
          if (s) (void)s->to_string_lossy();
          return s;
        });
        break;
      case 4:
        ok = read_checked(r, [](io::Reader& x) {
          auto rect = layer::Rect::read(x);
          if (rect) {
            if (auto size = rect->size()) check(size->first <= 300000 && size->second <= 300000);
          }
          return rect;
        });
        break;
      case 5: ok = read_checked(r, [](io::Reader& x) { return x.len_field(true); }); break;
      case 6:
        // A length-prefixed resource body, read whole or not at all.
        ok = read_checked(r, [](io::Reader& x) {
          io::Reader probe = x;
          auto len = probe.u32();
          if (!len) return len;
          auto sub = probe.sub(*len);
          if (!sub) return io::PsdResult<std::uint32_t>(std::unexpected(sub.error()));
          (void)resources::ResolutionInfo::from_bytes(sub->rest());
          x = probe;
          return len;
        });
        break;
      default: ok = read_checked(r, [](io::Reader& x) { return x.f64(); }); break;
    }
    if (!ok) check(r.skip(1).has_value());
  }
  (void)io::decode_legacy_name(r.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  walk(bytes, false);
  walk(bytes, true);
  return 0;
}
