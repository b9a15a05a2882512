// Opening arbitrary bytes as a ZIP archive and reading every entry: each
// must give a reader or an error, never crash or read out of bounds; an
// entry that reads has its declared size and checksum, a read over the
// maximum is refused, and find gives the first entry of each name.

#include "libs/base/crc32.hpp"
#include "libs/format/zip.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

namespace zip = marblewick_format::zip;

// Large enough for every seed, small enough to keep runs fast.
constexpr std::uint64_t kMax = 1 << 20;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto reader = zip::ZipReader::open(std::span(data, size));
  if (!reader) return 0;
  for (const auto& entry : reader->entries()) {
    const zip::Entry* first = reader->find(entry.name);
    check(first != nullptr && first->name == entry.name && first <= &entry);
    const auto read = reader->read(entry, kMax);
    if (read) {
      check(read->size() == entry.size);
      check(marblewick_base::crc32(std::as_bytes(std::span(*read))) == entry.crc32);
    }
    if (entry.size > 0) {
      const auto refused = reader->read(entry, entry.size - 1);
      check(!refused && refused.error().kind() == marblewick_format::FormatError::LimitExceeded);
    }
  }
  return 0;
}
