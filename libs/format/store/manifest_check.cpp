#include "libs/format/store/manifest_check.hpp"

#include "libs/base/json/parse.hpp"

#include <fmt/format.h>

namespace marblewick_format::store {

std::expected<void, FormatError> check_manifest_depth(std::string_view manifest) {
  namespace json = marblewick_base::json;
  const json::Limits limits{.depth = kManifestMaxDepth, .values = kManifestMaxValues};
  const auto passed = json::check_structure(manifest, limits);
  if (!passed) return {};
  if (*passed == json::LimitPassed::Depth) {
    return std::unexpected(FormatError::limit_exceeded(
        fmt::format("manifest JSON nested deeper than {} levels", kManifestMaxDepth)));
  }
  return std::unexpected(FormatError::limit_exceeded(
      fmt::format("manifest JSON holds more than {} values", kManifestMaxValues)));
}

}  // namespace marblewick_format::store
