#include "libs/engine/build_info.hpp"

#include "libs/base/utf8.hpp"

#include <fmt/format.h>

#include <engine_build_revision.hpp>  // generated at configure time

namespace marblewick_engine::build_info {

std::string long_version(std::string_view version, std::string_view revision) {
  const std::string_view trimmed = marblewick_base::trim_white_space(revision);
  if (trimmed.empty()) return fmt::format("{} (dev build)", version);
  // At most nine characters, cut at a character boundary.
  std::size_t pos = 0;
  for (int n = 0; n < 9 && pos < trimmed.size(); ++n) {
    marblewick_base::next_code_point_lossy(trimmed, pos);
  }
  return fmt::format("{} ({})", version, trimmed.substr(0, pos));
}

std::string long_version() { return long_version(MW_RELEASE_VERSION, MW_SOURCE_REVISION); }

}  // namespace marblewick_engine::build_info
