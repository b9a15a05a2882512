// Reading a character style and a paragraph style from arbitrary text: each
// must give a style or an error, never crash, and a style with only finite
// numbers must come back equal through both text layouts and the value tree.

#include "libs/base/json/parse.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/text.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

namespace text = marblewick_doc::text;

template <typename S>
std::expected<S, std::string> read_text(std::string_view json_text) {
  const auto tree = marblewick_base::json::parse(json_text);
  if (!tree) return std::unexpected(tree.error());
  return text::deserialize<S>(*tree);
}

template <typename S>
void expect_same(const S& a, const std::expected<S, std::string>& b) {
  if (!b || !(*b == a)) std::abort();
}

template <typename S>
bool has_non_finite(const S& style) {
  return text::walk_numbers(style, [](std::string_view, const text::Number& n)
                                       -> std::optional<std::string> {
           const float* f = std::get_if<float>(&n);
           if (f && !std::isfinite(*f)) return std::string("non-finite");
           return std::nullopt;
         }).has_value();
}

template <typename S>
void check(std::string_view json_text) {
  const auto read = read_text<S>(json_text);
  // Numbers beyond the float range read as infinities, which are written as
  // null and refused (or read as none) on the way back.
  if (!read || has_non_finite(*read)) return;
  using marblewick_base::json::Layout;
  expect_same(*read, read_text<S>(text::to_text(*read, Layout::Compact)));
  expect_same(*read, read_text<S>(text::to_text(*read, Layout::Pretty)));
  expect_same(*read, text::deserialize<S>(text::serialize(*read)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json_text(reinterpret_cast<const char*>(data), size);
  check<text::CharStyle>(json_text);
  check<text::ParagraphStyle>(json_text);
  return 0;
}
