// Arbitrary bytes as an image resources section. What reads writes back
// (pad bytes as zero) to a section that reads to the same records and
// writes again unchanged; every record's typed value decodes or fails.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/resources.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

io::Bytes section_of(const std::vector<resources::ImageResource>& list) {
  io::Bytes records;
  for (const auto& res : list) check(res.write(records).has_value());
  io::Bytes out;
  io::put_u32(out, static_cast<std::uint32_t>(records.size()));
  io::put_bytes(out, records);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  io::Reader r(std::span<const std::uint8_t>(data, size));
  const auto list = resources::read_section(r);
  if (!list) return 0;
  for (const auto& res : *list) (void)res.parsed();
  const io::Bytes written = section_of(*list);
  io::Reader again(written);
  const auto back = resources::read_section(again);
  check(back.has_value() && *back == *list && again.at_end());
  check(section_of(*back) == written);
  return 0;
}
