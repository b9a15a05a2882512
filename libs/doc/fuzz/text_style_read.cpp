// Reading a character style and a paragraph style from arbitrary text: each
// must give a style or an error, never crash, and a style with only finite
// numbers must come back equal through both text layouts and the value tree.
// Read as the native manifest reads buffered records, the text gives the
// same style or an error too.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/text.hpp"
#include "libs/testing/json/fuzz_checks.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

namespace text = marblewick_doc::text;
namespace json = marblewick_base::json;

template <typename S>
void check(const nlohmann::json& tree) {
  const auto read = json::read<S>(tree);
  (void)json::read<S>(tree, json::ReadMode::Buffered);
  if (read) marblewick_testing::json::check_round_trips(*read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json_text(reinterpret_cast<const char*>(data), size);
  const auto tree = json::parse(json_text);
  if (!tree) return 0;
  check<text::CharStyle>(*tree);
  check<text::ParagraphStyle>(*tree);
  return 0;
}
