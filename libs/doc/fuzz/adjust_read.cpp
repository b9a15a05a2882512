// Reading an adjustment from arbitrary text: it must give a record or an
// error, never crash, and a record with only finite numbers must come back
// equal through both text layouts and the value tree.

#include "libs/base/json/entry.hpp"
#include "libs/doc/adjust.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <string>
#include <string_view>

namespace {

namespace adjust = marblewick_doc::adjust;
namespace json = marblewick_base::json;

void expect_same(const adjust::Adjustment& a,
                 const std::expected<adjust::Adjustment, std::string>& b) {
  if (!b || !(*b == a)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = json::read_text<adjust::Adjustment>(text);
  if (!read) return 0;
  // Numbers beyond the float range read as infinities, which are written as
  // null and refused on the way back: the finite check stops those first.
  if (adjust::first_non_finite(*read)) return 0;
  for (const json::Layout layout : {json::Layout::Compact, json::Layout::Pretty}) {
    expect_same(*read, json::read_text<adjust::Adjustment>(json::to_text(*read, layout)));
  }
  expect_same(*read, json::read<adjust::Adjustment>(json::to_value(*read)));
  return 0;
}
