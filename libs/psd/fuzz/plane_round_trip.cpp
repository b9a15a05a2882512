// Arbitrary samples through every plane encoder and back. The first 7
// bytes choose the method code (0 to 3), depth, width, height, plane count
// and row-count width; the rest, repeated to the layout's length, are the
// decoded samples. Each encoding must decode to the same samples and pass
// validation; only a PackBits row too long for 2-byte counts may refuse.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "libs/psd/compression.hpp"
#include "libs/psd/io.hpp"

namespace {

using namespace marblewick_psd;

constexpr std::uint16_t kDepths[] = {1, 8, 16, 32};

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  io::Reader r(std::span(data, size));
  const auto code = r.u8();
  const auto depth = r.u8();
  const auto width = r.u16();
  const auto height = r.u8();
  const auto planes = r.u8();
  const auto long_counts = r.u8();
  if (!code || !depth || !width || !height || !planes || !long_counts) return 0;
  // Layouts reach 4 planes x 255 rows x 65535 samples x 4 bytes; keep the
  // runs fast by skipping those above 16 MiB.
  const compression::PlaneLayout layout{std::uint64_t{*planes} % 5, *width, *height,
                                        kDepths[*depth % 4], (*long_counts & 1) != 0};
  const auto samples = r.rest();
  const std::uint64_t len = *layout.decoded_len();
  if (len > (std::uint64_t{16} << 20)) return 0;
  std::vector<std::uint8_t> decoded(static_cast<std::size_t>(len));
  for (std::size_t i = 0; i < decoded.size() && !samples.empty(); ++i)
    decoded[i] = samples[i % samples.size()];

  const auto method = compression::Compression::from_code(*code % 4);
  const auto stored = compression::encode_planes(method, decoded, layout);
  if (!stored) {
    check(stored.error().limit_id() == error::Limit::RleRowTooLongForPsd);
    return 0;
  }
  check(compression::decode_planes(method, *stored, layout) == decoded);
  check(compression::validate_planes(method, *stored, layout).has_value());
  return 0;
}
