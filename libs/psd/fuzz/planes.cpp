// Arbitrary stored planes through decoding and validation under a 256 MiB
// budget. The first 12 bytes choose the method code, depth, width, height,
// plane count and row-count width; the rest is the stored data. A decode
// that succeeds gives exactly the layout's length and a set that decodes
// also validates; a hostile size is refused, never allocated.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/compression.hpp"
#include "libs/psd/io.hpp"

namespace {

using namespace marblewick_psd;

constexpr std::uint64_t kBudget = 256u << 20;
constexpr std::uint16_t kDepths[] = {1, 8, 16, 32, 4};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  io::Reader r(std::span(data, size));
  const auto code = r.u8();
  const auto depth = r.u8();
  const auto width = r.u32();
  const auto height = r.u32();
  const auto planes = r.u8();
  const auto long_counts = r.u8();
  if (!code || !depth || !width || !height || !planes || !long_counts) return 0;
  const compression::PlaneLayout layout{std::uint64_t{*planes} % 8, *width, *height,
                                        kDepths[*depth % 5], (*long_counts & 1) != 0};
  const auto method = compression::Compression::from_code(*code % 5 == 4 ? *code : *code % 5);
  const auto stored = r.rest();
  const auto decoded = compression::decode_planes(method, stored, layout, kBudget);
  if (decoded) {
    if (decoded->size() != *layout.decoded_len(kBudget)) std::abort();
    if (!compression::validate_planes(method, stored, layout)) std::abort();
  }
  return 0;
}
