// Arbitrary bytes through descriptor reading. The first byte chooses the
// byte order (bit 0: little-endian) and the form (bit 1: a versioned
// descriptor with bytes allowed after it; else one whole body). A
// descriptor that reads writes bytes that read back to the same bytes; a
// hostile count is refused before anything is reserved.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/descriptor.hpp"
#include "libs/psd/io.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

// Written bytes are canonical: reading and writing them again changes
// nothing (values are not compared, since a NaN is unequal to itself).
void check_written(const io::Bytes& written) {
  const auto again = descriptor::Descriptor::from_bytes(written);
  check(again.has_value());
  check(again->to_bytes() == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  const bool little_endian = (flags & 1) != 0;

  if ((flags & 2) != 0) {
    io::Reader r(body, little_endian);
    const auto versioned = descriptor::VersionedDescriptor::read(r);
    if (!versioned) return 0;
    check(versioned->version == descriptor::DESCRIPTOR_VERSION);
    check(r.pos() <= body.size());
    const io::Bytes written = versioned->to_bytes();
    const auto prefix = descriptor::VersionedDescriptor::parse_prefix(written);
    check(prefix.has_value() && prefix->second == written.size());
    check_written(versioned->descriptor.to_bytes());
    return 0;
  }

  io::Reader r(body, little_endian);
  const auto d = descriptor::read_descriptor(r, 0);
  if (!d) return 0;
  if (!little_endian) {
    const auto whole = descriptor::Descriptor::from_bytes(body);
    check(whole.has_value() == r.at_end());
  }
  check_written(d->to_bytes());
  return 0;
}
