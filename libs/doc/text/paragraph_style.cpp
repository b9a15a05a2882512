#include "libs/doc/text/paragraph_style.hpp"

#include "libs/base/json/texts.hpp"
#include "libs/doc/text/json_impl.hpp"

namespace marblewick_doc::text {

MW_TEXT_JSON_ENTRY_POINTS(ParagraphStyle);
MW_TEXT_JSON_ENTRY_POINTS(TextAlign);
MW_TEXT_JSON_ENTRY_POINTS(TextDirection);

std::expected<ParagraphStyle, std::string> deserialize_paragraph_style_in_manifest(
    const nlohmann::json& node) {
  constexpr std::size_t field_count = decltype(ParagraphStyle::fields())::size;
  if (!node.is_array() || node.size() <= field_count) return deserialize<ParagraphStyle>(node);
  // Read the elements the style has first, so that a wrong one is still
  // reported before the length.
  nlohmann::json head = nlohmann::json::array();
  for (std::size_t i = 0; i < field_count; ++i) head.push_back(node[i]);
  auto style = deserialize<ParagraphStyle>(head);
  if (!style) return style;
  return std::unexpected(marblewick_base::json::invalid_length(
      node.size(), std::to_string(field_count) + " elements in sequence"));
}

}  // namespace marblewick_doc::text
