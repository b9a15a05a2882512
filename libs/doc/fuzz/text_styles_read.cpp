// Reading a set of named text styles and a text frame from arbitrary text:
// each gives a value or an error, never a crash; what was read comes back
// equal through both text layouts and the value tree; and resolving,
// measuring overrides and restyling over every id the set names finishes
// without failing, whatever its attribute objects hold.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/text.hpp"
#include "libs/doc/text_styles.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

namespace text = marblewick_doc::text;
namespace styles = marblewick_doc::text_styles;
namespace json = marblewick_base::json;
using json::Layout;

void require(bool ok) {
  if (!ok) std::abort();
}

void check_styles(const nlohmann::json& tree) {
  const auto set = json::read<styles::TextStyles>(tree);
  if (!set) return;
  for (const Layout layout : {Layout::Compact, Layout::Pretty}) {
    const auto back = json::read_text<styles::TextStyles>(json::to_text(*set, layout));
    require(back && *back == *set);
  }
  const auto from_tree = json::read<styles::TextStyles>(json::to_value(*set));
  require(from_tree && *from_tree == *set);

  // A few references of each kind: absent, 0, and the first ids stored.
  std::vector<styles::StyleRef> paragraph_refs{std::nullopt, 0};
  std::vector<styles::StyleRef> character_refs{std::nullopt, 0};
  for (std::size_t i = 0; i < set->paragraph.size() && i < 3; ++i) {
    paragraph_refs.push_back(set->paragraph[i].id);
  }
  for (std::size_t i = 0; i < set->character.size() && i < 3; ++i) {
    character_refs.push_back(set->character[i].id);
  }
  for (const auto p : paragraph_refs) {
    const text::ParagraphStyle para = set->resolve_para(p);
    (void)set->restyle_para(*set, para, paragraph_refs.back());
    for (const auto c : character_refs) {
      const text::CharStyle run = set->resolve_char(p, c, "Fuzz");
      (void)set->char_overrides(run, p, "Fuzz");
      (void)set->restyle_char(*set, run, p, paragraph_refs.back(), character_refs.back(), "Fuzz");
    }
  }
  for (const auto& def : set->paragraph) {
    (void)styles::validate<text::ParagraphStyle>(def.para_attrs);
    (void)styles::validate<text::CharStyle>(def.char_attrs);
  }
}

bool has_non_finite(const text::TextShape& shape) {
  return json::walk_numbers(
             shape, [](std::string_view, const json::Number& n) -> std::optional<std::string> {
               const bool finite = std::visit(
                   [](auto v) { return std::isfinite(static_cast<double>(v)); }, n);
               if (!finite) return std::string("non-finite");
               return std::nullopt;
             })
      .has_value();
}

void check_shape(const nlohmann::json& tree) {
  const auto shape = json::read<text::TextShape>(tree);
  // Numbers beyond the float range read as infinities, written as null.
  if (!shape || has_non_finite(*shape)) return;
  for (const Layout layout : {Layout::Compact, Layout::Pretty}) {
    const auto back = json::read_text<text::TextShape>(json::to_text(*shape, layout));
    require(back && *back == *shape);
  }
  const auto from_tree = json::read<text::TextShape>(json::to_value(*shape));
  require(from_tree && *from_tree == *shape);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json_text(reinterpret_cast<const char*>(data), size);
  const auto tree = json::parse(json_text);
  if (!tree) return 0;
  check_styles(*tree);
  check_shape(*tree);
  return 0;
}
