// Arbitrary bytes as an AF container: open, then read every entry under
// small limits. Nothing may crash or allocate past the limits, a read may
// only charge what it declares, and a successful read gives exactly the
// declared number of bytes.

#include "libs/affinity/container.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marblewick_affinity;
  const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);
  const ReadLimits limits{.entry_limit = 1 << 20, .document_limit = 4 << 20, .pixel_budget = 1 << 20};
  auto archive = container::Archive::open(file, limits);
  if (!archive) return 0;
  std::vector<std::string> names;
  for (const auto& [name, entry] : archive->entries()) names.push_back(name);
  for (const std::string& name : names) {
    const std::uint64_t before = archive->decoded_total();
    auto got = archive->read(name);
    const container::Entry& e = archive->entries().at(name);
    check(archive->decoded_total() <= limits.document_limit);
    if (got) {
      check(got->size() == e.decoded_size);
      check(archive->decoded_total() == before + e.decoded_size);
    }
  }
  return 0;
}
