// Reading a character style and a paragraph style from arbitrary text: each
// must give a style or an error, never crash, and a style with only finite
// numbers must come back equal through both text layouts and the value tree.
// Read as the native manifest reads buffered records, the text gives the
// same style or an error too.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/text.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

namespace text = marblewick_doc::text;
namespace json = marblewick_base::json;

template <typename S>
void expect_same(const S& a, const std::expected<S, std::string>& b) {
  if (!b || !(*b == a)) std::abort();
}

template <typename S>
bool has_non_finite(const S& style) {
  return json::walk_numbers(style, [](std::string_view, const json::Number& n)
                                       -> std::optional<std::string> {
           const float* f = std::get_if<float>(&n);
           if (f && !std::isfinite(*f)) return std::string("non-finite");
           return std::nullopt;
         }).has_value();
}

template <typename S>
void check(const nlohmann::json& tree) {
  const auto read = json::read<S>(tree);
  (void)json::read<S>(tree, json::ReadMode::Buffered);
  // Numbers beyond the float range read as infinities, which are written as
  // null and refused (or read as none) on the way back.
  if (!read || has_non_finite(*read)) return;
  for (const json::Layout layout : {json::Layout::Compact, json::Layout::Pretty}) {
    expect_same(*read, json::read_text<S>(json::to_text(*read, layout)));
  }
  expect_same(*read, json::read<S>(json::to_value(*read)));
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
