#include "libs/format/zip/limits.hpp"

#include "libs/base/utf8.hpp"

#include <fmt/format.h>

namespace marblewick_format::zip {

std::optional<FormatError> check_entry_name(std::string_view name) {
  const auto invalid = [&] {
    return FormatError::unsupported(
        fmt::format("invalid zip entry name `{}`", marblewick_base::to_valid_utf8(name)));
  };
  if (name.empty() || !marblewick_base::is_utf8(name)) return invalid();
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return invalid();
  }
  // Splitting on '/' also catches an absolute name (an empty first segment)
  // and a trailing slash (an empty last one).
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find('/', start);
    const std::string_view segment =
        name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (segment.empty() || segment == "." || segment == "..") return invalid();
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<FormatError> check_add(std::uint64_t entries, std::uint64_t archive_bytes,
                                     std::uint64_t name_bytes, std::uint64_t data_bytes) {
  if (entries >= kMaxEntries) {
    return FormatError::unsupported("more than 65535 zip entries (ZIP64 not supported)");
  }
  if (data_bytes > kMax32) return FormatError::unsupported("zip entry over 4 GiB");
  // The new local header's offset.
  if (archive_bytes > kMax32) return FormatError::unsupported("zip over 4 GiB");
  if (name_bytes > kMaxNameBytes) {
    return FormatError::unsupported("zip entry name over 65535 bytes");
  }
  return std::nullopt;
}

std::optional<FormatError> check_finish(std::uint64_t archive_bytes,
                                        std::uint64_t directory_bytes) {
  if (archive_bytes > kMax32 || directory_bytes > kMax32) {
    return FormatError::unsupported("zip over 4 GiB");
  }
  return std::nullopt;
}

}  // namespace marblewick_format::zip
