#include "libs/format/manifest/pattern.hpp"

#include "libs/base/json/define.hpp"

#include <fmt/format.h>

namespace marblewick_format::manifest {

std::expected<void, FormatError> check_pattern_size(const PatternM& p) {
  if (p.width == 0 || p.height == 0) {
    return std::unexpected(
        FormatError::corrupt(fmt::format("pattern `{}` is {}×{} px", p.name, p.width, p.height)));
  }
  if (p.width > kMaxPatternSide || p.height > kMaxPatternSide) {
    return std::unexpected(FormatError::limit_exceeded(fmt::format(
        "pattern `{}` is {}×{} px (max {} per side)", p.name, p.width, p.height, kMaxPatternSide)));
  }
  return {};
}

}  // namespace marblewick_format::manifest

MW_JSON_ENTRY_POINTS(marblewick_format::manifest::PatternM);
