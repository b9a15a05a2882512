// Reading an adjustment from arbitrary text: it must give a record or an
// error, never crash, and a record with only finite numbers must come back
// equal through both text layouts and the value tree.

#include "libs/base/json/entry.hpp"
#include "libs/doc/adjust.hpp"
#include "libs/testing/json/fuzz_checks.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = marblewick_base::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = json::read_text<marblewick_doc::adjust::Adjustment>(text);
  if (!read) return 0;
  marblewick_testing::json::check_round_trips(*read);
  return 0;
}
