#include "libs/format/manifest/document.hpp"

#include "libs/base/json/define.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

namespace marblewick_format::manifest {

std::expected<void, FormatError> check_format_version(const nlohmann::json& root) {
  const auto missing = [] {
    return std::unexpected(FormatError::corrupt("manifest has no format_version"));
  };
  if (!root.is_object()) return missing();
  const auto it = root.find("format_version");
  // Numbers written with a decimal point (1.0) are floating point in the
  // tree, not integers.
  if (it == root.end() || !it->is_number_integer()) return missing();
  if (!it->is_number_unsigned() && it->get<std::int64_t>() < 0) return missing();
  const std::uint64_t version = it->get<std::uint64_t>();
  if (version > UINT32_MAX) return std::unexpected(FormatError::corrupt("format_version out of range"));
  if (version == 0) return std::unexpected(FormatError::corrupt("format_version 0 is invalid"));
  if (version > kFormatVersion) {
    return std::unexpected(FormatError::too_new(static_cast<std::uint32_t>(version), kFormatVersion));
  }
  return {};
}

}  // namespace marblewick_format::manifest

MW_JSON_ENTRY_POINTS(marblewick_format::manifest::DocM);
MW_JSON_ENTRY_POINTS(marblewick_format::manifest::Manifest);
