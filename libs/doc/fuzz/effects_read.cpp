// Reading an effect list from arbitrary text: it must give a list or an
// error, never crash, and a list with only finite numbers must come back
// equal through both text layouts and the value tree.

#include "libs/base/json/entry.hpp"
#include "libs/doc/effects/effects.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

namespace json = marblewick_base::json;
using List = std::vector<marblewick_doc::effects::Effect>;

void expect_same(const List& a, const std::expected<List, std::string>& b) {
  if (!b || !(*b == a)) std::abort();
}

bool has_non_finite(const List& list) {
  return json::walk_numbers(list, [](std::string_view, const json::Number& n)
                                      -> std::optional<std::string> {
           const float* f = std::get_if<float>(&n);
           if (f && !std::isfinite(*f)) return std::string("non-finite");
           return std::nullopt;
         }).has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = json::read_text<List>(text);
  if (!read) return 0;
  // Numbers beyond the float range read as infinities, which are written as
  // null and refused on the way back: the finite check stops those first.
  if (has_non_finite(*read)) return 0;
  expect_same(*read, json::read_text<List>(json::to_text(*read, json::Layout::Compact)));
  expect_same(*read, json::read_text<List>(json::to_text(*read, json::Layout::Pretty)));
  expect_same(*read, json::read<List>(json::to_value(*read)));
  return 0;
}
