// Reading an effect list from arbitrary text: it must give a list or an
// error, never crash, and a list with only finite numbers must come back
// equal through both text layouts and the value tree.

#include "libs/base/json/entry.hpp"
#include "libs/doc/effects/effects.hpp"
#include "libs/testing/json/fuzz_checks.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = marblewick_base::json;
  using List = std::vector<marblewick_doc::effects::Effect>;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = json::read_text<List>(text);
  if (!read) return 0;
  marblewick_testing::json::check_round_trips(*read);
  return 0;
}
