// Arbitrary bytes as the global blocks of a layer and mask section, read
// with the layer-block step of the file reader. The first byte chooses PSB
// and the wanted key. Kept blocks, the taken layer block at its index and
// the trailing bytes write back to the very bytes read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <optional>
#include <span>

#include "libs/psd/layer.hpp"
#include "libs/psd/tagged.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool psb = data[0] & 1;
  const tagged::Key wanted = (data[0] & 2) ? tagged::Key{'L', 'r', '1', '6'}
                                           : tagged::Key{'L', 'a', 'y', 'r'};
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  io::Reader r(bytes);
  bool loaded = false;
  std::optional<tagged::TaggedBlock> taken;
  std::size_t taken_at = 0;
  auto step = [&](const tagged::TaggedBlock& b, std::size_t index) {
    if (loaded || b.key != wanted) return tagged::BlockStep::Keep;
    loaded = true;
    if (!layer::LayerInfo::read_body(b.data, psb)) return tagged::BlockStep::Keep;
    taken = b;
    taken_at = index;
    return tagged::BlockStep::Take;
  };
  const auto blocks = tagged::read_blocks_with(r, psb, 4, step);
  if (!blocks) return 0;
  check(r.at_end());
  std::vector<tagged::TaggedBlock> all = blocks->blocks;
  if (taken) {
    check(taken_at <= all.size());
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(taken_at), *taken);
  }
  io::Bytes out;
  check(tagged::write_blocks(out, all, psb).has_value());
  io::put_bytes(out, blocks->trailing);
  check(out.size() == bytes.size() && std::equal(out.begin(), out.end(), bytes.begin()));
  return 0;
}
