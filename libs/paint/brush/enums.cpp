#include "libs/paint/brush/enums.hpp"

#include "libs/base/json/define.hpp"

namespace marblewick_paint::brush {

namespace json = marblewick_base::json;

json::Status TipShape::json_read(const nlohmann::json& in, TipShape& out, json::ReadMode mode) {
  return json::detail::read_into(in, out.value, mode);
}

bool TipShape::json_visit(json::Visitor& v, const TipShape& tip) {
  if (const auto* stored = std::get_if<StoredTip>(&tip.value); stored && stored->value.full) {
    const decltype(tip.value) inline_form{SampledTip{*stored->value.full}};
    return json::detail::visit(v, inline_form);
  }
  return json::detail::visit(v, tip.value);
}

json::Status Pattern::json_read(const nlohmann::json& in, Pattern& out, json::ReadMode mode) {
  return json::detail::read_into(in, out.value, mode);
}

bool Pattern::json_visit(json::Visitor& v, const Pattern& pattern) {
  if (const auto* stored = std::get_if<StoredPattern>(&pattern.value); stored && stored->value.full) {
    const decltype(pattern.value) inline_form{TilePattern{*stored->value.full}};
    return json::detail::visit(v, inline_form);
  }
  return json::detail::visit(v, pattern.value);
}

}  // namespace marblewick_paint::brush

MW_JSON_ENTRY_POINTS(marblewick_paint::brush::TipShape);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::Pattern);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::Control);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::MaskMode);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::PatternStyle);
