// Writing adjustments: JSON text, the in-memory value and the number walk
// behind the finite-number check, all through the one written walk.

#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/adjust.hpp"
#include "libs/doc/adjust/json_visit.hpp"

#include <type_traits>

namespace marblewick_doc::adjust {

namespace json = marblewick_base::json;

std::string json_text(const Adjustment& adjustment, json::Layout layout) {
  std::string out;
  json::TextWriter writer(out, layout);
  json_form::visit_adjustment(writer, adjustment);
  return out;
}

void write_json(json::TextWriter& writer, const Adjustment& adjustment) {
  json_form::visit_adjustment(writer, adjustment);
}

nlohmann::json json_value(const Adjustment& adjustment) {
  json::ValueWriter writer;
  json_form::visit_adjustment(writer, adjustment);
  return writer.take();
}

static_assert(std::is_same_v<Number, json::Number>);

std::optional<std::string> walk_numbers(const Adjustment& adjustment, NumberVisit visit) {
  json::detail::NumberWalker walker(visit);
  json_form::visit_adjustment(walker, adjustment);
  return walker.take_result();
}

std::optional<std::string> first_non_finite(const Adjustment& adjustment) {
  auto report = [](std::string_view path, const Number& n) -> std::optional<std::string> {
    if (json::is_finite(n)) return std::nullopt;
    return std::string(path);
  };
  return walk_numbers(adjustment, report);
}

}  // namespace marblewick_doc::adjust
