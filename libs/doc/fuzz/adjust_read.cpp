// Reading an adjustment from arbitrary text: it must give a record or an
// error, never crash, and a record with only finite numbers must come back
// equal through both text layouts and the value tree.

#include "libs/base/json/write.hpp"
#include "libs/doc/adjust.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <string>
#include <string_view>

namespace {

namespace adjust = marblewick_doc::adjust;
using marblewick_base::json::Layout;

void expect_same(const adjust::Adjustment& a,
                 const std::expected<adjust::Adjustment, std::string>& b) {
  if (!b || !(*b == a)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = adjust::read_json_text(text);
  if (!read) return 0;
  // Numbers beyond the float range read as infinities, which are written as
  // null and refused on the way back: the finite check stops those first.
  if (adjust::first_non_finite(*read)) return 0;
  expect_same(*read, adjust::read_json_text(adjust::json_text(*read, Layout::Compact)));
  expect_same(*read, adjust::read_json_text(adjust::json_text(*read, Layout::Pretty)));
  expect_same(*read, adjust::read_json(adjust::json_value(*read)));
  return 0;
}
