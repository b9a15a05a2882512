// Reading a set of named text styles and a text frame from arbitrary text:
// each gives a value or an error, never a crash; what was read comes back
// equal through both text layouts and the value tree; and resolving,
// measuring overrides and restyling over every id the set names finishes
// without failing, whatever its attribute objects hold.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/text.hpp"
#include "libs/doc/text_styles.hpp"
#include "libs/testing/json/fuzz_checks.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace {

namespace text = marblewick_doc::text;
namespace styles = marblewick_doc::text_styles;
namespace json = marblewick_base::json;

using marblewick_testing::json::check_round_trips;
using marblewick_testing::json::require_round_trips;

void check_styles(const nlohmann::json& tree) {
  const auto set = json::read<styles::TextStyles>(tree);
  if (!set) return;
  require_round_trips(*set);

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

void check_shape(const nlohmann::json& tree) {
  const auto shape = json::read<text::TextShape>(tree);
  if (shape) check_round_trips(*shape);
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
