// Reading an effect list from arbitrary text: it must give a list or an
// error, never crash, and a list with only finite numbers must come back
// equal through both text layouts and the value tree.

#include "libs/base/json/parse.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/effects/effects.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

namespace effects = marblewick_doc::effects;
using List = std::vector<effects::Effect>;

std::expected<List, std::string> read_text(std::string_view text) {
  const auto tree = marblewick_base::json::parse(text);
  if (!tree) return std::unexpected(tree.error());
  return effects::deserialize<List>(*tree);
}

void expect_same(const List& a, const std::expected<List, std::string>& b) {
  if (!b || !(*b == a)) std::abort();
}

bool has_non_finite(const List& list) {
  return effects::walk_numbers(list, [](std::string_view, const effects::Number& n)
                                         -> std::optional<std::string> {
           const float* f = std::get_if<float>(&n);
           if (f && !std::isfinite(*f)) return std::string("non-finite");
           return std::nullopt;
         }).has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = read_text(text);
  if (!read) return 0;
  // Numbers beyond the float range read as infinities, which are written as
  // null and refused on the way back: the finite check stops those first.
  if (has_non_finite(*read)) return 0;
  using marblewick_base::json::Layout;
  expect_same(*read, read_text(effects::to_text(*read, Layout::Compact)));
  expect_same(*read, read_text(effects::to_text(*read, Layout::Pretty)));
  expect_same(*read, effects::deserialize<List>(effects::serialize(*read)));
  return 0;
}
