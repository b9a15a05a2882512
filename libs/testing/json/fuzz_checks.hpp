#pragma once
// Checks shared by the fuzz targets of every type with a JSON form. A failed
// check aborts, which the fuzzer reports as a crash; nothing here needs
// GoogleTest, which fuzz targets do not link. Like json_checks.hpp, they go
// through the type's entry points (libs/base/json/entry.hpp).

#include "libs/base/json/entry.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace marblewick_testing::json {

namespace base_json = marblewick_base::json;

// Aborts unless `ok`.
inline void fuzz_check(bool ok) {
  if (!ok) std::abort();
}

// Whether every number the value writes is finite.
template <typename T>
bool all_finite(const T& value) {
  return !base_json::walk_numbers(value, [](std::string_view, const base_json::Number& n)
                                             -> std::optional<std::string> {
            if (base_json::is_finite(n)) return std::nullopt;
            return std::string("non-finite");
          }).has_value();
}

// Aborts unless the value reads back equal through both text layouts and
// through the value tree.
template <typename T>
void require_round_trips(const T& value) {
  for (const base_json::Layout layout : {base_json::Layout::Compact, base_json::Layout::Pretty}) {
    const auto back = base_json::read_text<T>(base_json::to_text(value, layout));
    fuzz_check(back && *back == value);
  }
  const auto back = base_json::read<T>(base_json::to_value(value));
  fuzz_check(back && *back == value);
}

// require_round_trips for a value whose numbers are all finite. Numbers
// beyond the float range read as infinities, which are written as null and
// refused on the way back, so a value holding one is passed over.
template <typename T>
void check_round_trips(const T& value) {
  if (all_finite(value)) require_round_trips(value);
}

}  // namespace marblewick_testing::json
