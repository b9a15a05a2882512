#include "libs/doc/advanced.hpp"

#include <algorithm>

#include "libs/base/json/define.hpp"

namespace marblewick_doc::advanced {

std::optional<Knockout> knockout_from_name(std::string_view name) {
  // Only ASCII letters fold; any other byte must match as it is.
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const auto names = json_names(Knockout{});
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (std::ranges::equal(name, names[i], {}, lower)) return static_cast<Knockout>(i);
  }
  return std::nullopt;
}

}  // namespace marblewick_doc::advanced

MW_JSON_ENTRY_POINTS(marblewick_doc::advanced::AdvancedBlending);
MW_JSON_ENTRY_POINTS(marblewick_doc::advanced::Knockout);
