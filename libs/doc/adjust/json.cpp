// The JSON form of adjustments: the record layer with the options declared
// beside the records, and the colour-lookup table's own form.

#include "libs/base/json/define.hpp"
#include "libs/doc/adjust.hpp"

#include <string>

namespace marblewick_doc::adjust {

namespace json = marblewick_base::json;

json::Status LutTable::json_read(const nlohmann::json& in, LutTable& out, json::ReadMode mode) {
  auto values = json::read<std::vector<float>>(in, mode);
  if (!values) return std::unexpected(std::move(values.error()));
  out = LutTable(std::move(*values));
  return {};
}

bool LutTable::json_visit(json::Visitor& v, const LutTable& table) {
  if (!v.begin_array()) return false;
  const std::span<const float> values = table.values();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!v.element(i) || !v.f32(values[i])) return false;
  }
  return v.end_array();
}

std::optional<std::string> first_non_finite(const Adjustment& adjustment) {
  return json::walk_numbers(
      adjustment, [](std::string_view path, const json::Number& n) -> std::optional<std::string> {
        if (json::is_finite(n)) return std::nullopt;
        return std::string(path);
      });
}

}  // namespace marblewick_doc::adjust

MW_JSON_ENTRY_POINTS(marblewick_doc::adjust::Adjustment);
