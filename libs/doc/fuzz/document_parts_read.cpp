// Reading guides, slices, measurement data, notes and variables from
// arbitrary text: each reader must give a record or an error, never crash,
// and a record with only finite numbers must come back equal through both
// text layouts and the value tree. Slices read this way are also resolved
// on a small canvas, whose entries must tile it exactly; the text itself
// also serves as a document name for base_name.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/analysis.hpp"
#include "libs/doc/guides.hpp"
#include "libs/doc/slices.hpp"
#include "libs/doc/variables.hpp"
#include "libs/testing/json/fuzz_checks.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace json = marblewick_base::json;
using marblewick_testing::json::check_round_trips;
using marblewick_testing::json::fuzz_check;

// Reads a T, then checks the round trips of a record without non-finite
// numbers.
template <typename T>
std::optional<T> exercise(const nlohmann::json& tree) {
  auto value = json::read<T>(tree);
  if (!value) return std::nullopt;
  check_round_trips(*value);
  return *value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace doc = marblewick_doc;
  namespace slices = marblewick_doc::slices;
  namespace analysis = marblewick_doc::analysis;
  namespace variables = marblewick_doc::variables;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string base = slices::base_name(text);
  fuzz_check(!base.empty());

  const auto tree = json::parse(text);
  if (!tree) return 0;

  exercise<doc::Guides>(*tree);
  exercise<analysis::Measurement>(*tree);
  exercise<std::vector<analysis::Note>>(*tree);
  exercise<variables::Variables>(*tree);
  exercise<variables::DataValue>(*tree);
  const auto read_slices = exercise<slices::Slices>(*tree);
  // resolve costs grow with the cube of the slice count; keep runs short.
  if (read_slices && read_slices->list.size() <= 16) {
    constexpr std::int32_t side = 64;
    std::int64_t area = 0;
    for (const auto& entry : slices::resolve("fuzz.png", side, side, *read_slices)) {
      fuzz_check(!entry.rect.is_empty() && entry.rect.x0 >= 0 && entry.rect.y0 >= 0 &&
                 entry.rect.x1 <= side && entry.rect.y1 <= side);
      area += entry.rect.width() * entry.rect.height();
    }
    fuzz_check(area == std::int64_t{side} * side);
  }
  return 0;
}
