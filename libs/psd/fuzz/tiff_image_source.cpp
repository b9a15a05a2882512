// Arbitrary bytes as the image source data tag and as the PSD resources tag of
// a layered TIFF. What was written without dropping a block reads again,
// and once written in the writer's order (layer block, "LMsk", the rest)
// it writes the same bytes every time. Not checked: data whose first block
// was dropped (unreadable trailing bytes can come first) or big-endian data
// that starts with a block kept in little-endian layout (it reads as
// little-endian data).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/psd/tiff/image_source.hpp"

namespace {

using namespace marblewick_psd;

constexpr std::uint64_t kBudget = 256ull << 20;

void check(bool ok) {
  if (!ok) std::abort();
}

// Written without a note and not starting with a reversed signature.
bool rereadable(const std::pair<io::Bytes, std::vector<std::string>>& written, bool little) {
  if (!written.second.empty()) return false;
  const io::Bytes& b = written.first;
  const bool reversed_first =
      b.size() >= 40 && ((b[36] == 'M' && b[37] == 'I') || (b[36] == '4' && b[37] == '6'));
  return little || !reversed_first;
}

void image_source(std::span<const std::uint8_t> bytes) {
  const auto data = tiff::ImageSourceData::from_bytes(bytes, kBudget);
  if (!data) return;
  for (const bool little : {false, true}) {
    const auto once = data->to_bytes(little, kBudget);
    if (!once || !rereadable(*once, little)) continue;
    const auto reread = tiff::ImageSourceData::from_bytes(once->first, kBudget);
    check(reread.has_value());
    check(reread->large == data->large);
    const auto twice = reread->to_bytes(little, kBudget);
    check(twice.has_value());
    if (!rereadable(*twice, little)) continue;
    const auto again = tiff::ImageSourceData::from_bytes(twice->first, kBudget);
    check(again.has_value());
    const auto thrice = again->to_bytes(little, kBudget);
    check(thrice.has_value());
    if (thrice->second.empty()) check(thrice->first == twice->first);
  }
}

void psd_resources_tag(std::span<const std::uint8_t> bytes) {
  const auto res = tiff::resources_from_bytes(bytes, kBudget);
  if (!res) return;
  const auto written = tiff::resources_to_bytes(res->first);
  check(written.has_value());
  const auto reread = tiff::resources_from_bytes(*written, kBudget);
  check(reread.has_value() && reread->first == res->first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  image_source(bytes);
  psd_resources_tag(bytes);
  return 0;
}
