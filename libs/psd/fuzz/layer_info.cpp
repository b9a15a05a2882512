// Arbitrary bytes as a layer info body, in a PSD and in a PSB file. What
// reads writes a body that reads to as many records and writes again
// unchanged (only the padding of Pascal names is not kept; records are
// compared by their bytes, since a mask feather may be NaN), whose length
// unpadded_len() predicts; every channel decodes or is refused within a
// 256 MiB budget.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/layer.hpp"

namespace {

using namespace marblewick_psd;

constexpr std::uint64_t kBudget = 256u << 20;

void check(bool ok) {
  if (!ok) std::abort();
}

void walk(std::span<const std::uint8_t> bytes, bool psb) {
  const auto info = layer::LayerInfo::read_body(bytes, psb);
  if (!info) return;
  io::Bytes written;
  check(info->write_body(written, psb).has_value());
  const auto back = layer::LayerInfo::read_body(written, psb);
  check(back.has_value() && back->records.size() == info->records.size());
  io::Bytes again;
  check(back->write_body(again, psb).has_value());
  check(again == written);
  io::Bytes unpadded;
  check(info->write_unpadded(unpadded, psb).has_value());
  check(info->unpadded_len(psb).value() == unpadded.size());
  for (const auto& rec : info->records) {
    (void)rec.name();
    (void)rec.section_type();
    for (const auto& ch : rec.channels) (void)rec.decode_channel(ch.id, 8, psb, kBudget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  walk(bytes, false);
  walk(bytes, true);
  return 0;
}
