// Arbitrary bytes through the metadata setting block: parsing, taking the
// layer XMP out and putting it back. A block that parses writes the same
// bytes but for its flag bytes; XMP taken out and put back is found again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/metadata.hpp"

namespace {

using namespace marblewick_psd;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto items = metadata::parse_shmd(bytes);
  if (!items) {
    check(!metadata::take_layer_xmp(bytes).has_value());
    return 0;
  }
  const auto written = metadata::write_shmd(*items);
  check(written.size() == size);
  check(metadata::parse_shmd(written) == items);

  const auto taken = metadata::take_layer_xmp(bytes);
  if (!taken) return 0;
  if (taken->rest) check(metadata::parse_shmd(*taken->rest).has_value());
  const auto put = metadata::put_layer_xmp(
      taken->rest ? std::optional<std::span<const std::uint8_t>>(*taken->rest) : std::nullopt,
      taken->xmp);
  // The remaining block may hold an unreadable "cust" item, which refuses
  // the XMP; otherwise it comes out again.
  if (!put) return 0;
  const auto again = metadata::take_layer_xmp(*put);
  check(again.has_value() && again->xmp == taken->xmp);
  return 0;
}
