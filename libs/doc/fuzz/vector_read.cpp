// Reading vector records from arbitrary text: each must give a record or an
// error, never crash, and a record whose numbers are all finite must come
// back equal through both text layouts and the value tree.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/vector.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace json = marblewick_base::json;
namespace vector = marblewick_doc::vector;
using marblewick_base::json::Layout;

bool all_finite(const auto& record) {
  const auto stopped = json::walk_numbers(
      record, [](std::string_view, const json::Number& n) -> std::optional<std::string> {
        const double v = std::visit([](auto x) { return static_cast<double>(x); }, n);
        if (std::isfinite(v)) return std::nullopt;
        return std::string();
      });
  return !stopped;
}

template <typename T>
void check_round_trip(const nlohmann::json& tree) {
  const auto read = json::read<T>(tree);
  // Numbers beyond the float range read as infinities, which are written as
  // null and refused on the way back: the finite check stops those first.
  if (!read || !all_finite(*read)) return;
  for (const Layout layout : {Layout::Compact, Layout::Pretty}) {
    const auto again = json::parse(json::to_text(*read, layout));
    if (!again) std::abort();
    const auto back = json::read<T>(*again);
    if (!back || !(*back == *read)) std::abort();
  }
  const auto back = json::read<T>(json::to_value(*read));
  if (!back || !(*back == *read)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto tree = json::parse(text);
  if (!tree) return 0;
  check_round_trip<vector::Path>(*tree);
  check_round_trip<vector::VectorMask>(*tree);
  check_round_trip<vector::ClippingPath>(*tree);
  return 0;
}
