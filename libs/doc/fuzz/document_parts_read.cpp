// Reading guides, slices, measurement data, notes and variables from
// arbitrary text: each reader must give a record or an error, never crash,
// and a record with only finite numbers must come back equal through both
// text layouts and the value tree. Slices read this way are also resolved
// on a small canvas, whose entries must tile it exactly; the text itself
// also serves as a document name for base_name.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/analysis.hpp"
#include "libs/doc/guides.hpp"
#include "libs/doc/slices.hpp"
#include "libs/doc/variables.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace json = marblewick_base::json;
using marblewick_base::json::Layout;

void check(bool ok) {
  if (!ok) std::abort();
}

bool finite(const std::variant<float, double, std::int64_t, std::uint64_t>& n) {
  if (const float* f = std::get_if<float>(&n)) return std::isfinite(*f);
  if (const double* d = std::get_if<double>(&n)) return std::isfinite(*d);
  return true;
}

// Reads T with the reader `read`, then checks the round trips of a record
// without non-finite numbers.
template <typename T, typename Read, typename Serialize, typename ToText, typename Walk>
std::optional<T> exercise(const nlohmann::json& tree, Read read, Serialize serialize, ToText to_text,
                          Walk walk) {
  auto value = read(tree);
  if (!value) return std::nullopt;
  const bool all_finite = !walk(*value, [](std::string_view, const auto& n) -> std::optional<std::string> {
                             if (!finite(n)) return std::string("non-finite");
                             return std::nullopt;
                           }).has_value();
  if (all_finite) {
    for (const Layout layout : {Layout::Compact, Layout::Pretty}) {
      const auto again = marblewick_base::json::parse(to_text(*value, layout));
      check(again.has_value());
      const auto back = read(*again);
      check(back && *back == *value);
    }
    const auto back = read(serialize(*value));
    check(back && *back == *value);
  }
  return *value;
}

// Through the JSON entry points.
#define MW_EXERCISE_ENTRY(T)                                           \
  exercise<T>(                                                         \
      *tree, [](const nlohmann::json& j) { return json::read<T>(j); }, \
      [](const T& v) { return json::to_value(v); },                    \
      [](const T& v, Layout l) { return json::to_text(v, l); },        \
      [](const T& v, auto visit) { return json::walk_numbers(v, visit); })

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace doc = marblewick_doc;
  namespace slices = marblewick_doc::slices;
  namespace analysis = marblewick_doc::analysis;
  namespace variables = marblewick_doc::variables;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string base = slices::base_name(text);
  check(!base.empty());

  const auto tree = marblewick_base::json::parse(text);
  if (!tree) return 0;

  MW_EXERCISE_ENTRY(doc::Guides);
  MW_EXERCISE_ENTRY(analysis::Measurement);
  MW_EXERCISE_ENTRY(std::vector<analysis::Note>);
  MW_EXERCISE_ENTRY(variables::Variables);
  MW_EXERCISE_ENTRY(variables::DataValue);
  const auto read_slices = MW_EXERCISE_ENTRY(slices::Slices);
  // resolve costs grow with the cube of the slice count; keep runs short.
  if (read_slices && read_slices->list.size() <= 16) {
    constexpr std::int32_t side = 64;
    std::int64_t area = 0;
    for (const auto& entry : slices::resolve("fuzz.png", side, side, *read_slices)) {
      check(!entry.rect.is_empty() && entry.rect.x0 >= 0 && entry.rect.y0 >= 0 && entry.rect.x1 <= side &&
            entry.rect.y1 <= side);
      area += entry.rect.width() * entry.rect.height();
    }
    check(area == std::int64_t{side} * side);
  }
  return 0;
}
