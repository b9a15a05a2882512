#pragma once
// How scratch settings show and compare paths. The display form drops the
// Windows verbatim prefixes; the identities are the comparison forms, where
// drive-letter and UNC paths compare case-insensitively with "/" separators
// (kept as text rules, so settings written on such systems still match) and
// every other path compares byte for byte.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo_scratch::paths {

// The pseudo-location that, like the empty text, means the system temporary
// folder.
inline constexpr std::string_view kSystemTemp = "(system temp)";

// Whether a scratch location means the system temporary folder: empty, or
// equal to "(system temp)" component by component.
bool means_system_temp(const std::filesystem::path& location);

// The path as shown to users: "\\?\UNC\server\share" becomes
// "\\server\share", "\\?\C:\x" becomes "C:\x"; anything else is unchanged.
std::filesystem::path display_path(const std::filesystem::path& path);

// Comparison form without touching the disk.
std::string lexical_identity(const std::filesystem::path& path);

// Comparison form of the canonical path (absolute, links resolved); the path
// as passed when it cannot be resolved.
std::string path_identity(const std::filesystem::path& path);

// The components of a path as the match depths count them: a leading "/" is
// one component (the root), repeated separators and "." components after
// the first are dropped.
std::vector<std::string_view> components(std::string_view path);

// When `path` lies in `folder` (component by component, on lexical
// identities), the number of components of `folder`; otherwise nothing.
// "/mnt/datastore" does not lie in "/mnt/data".
std::optional<std::size_t> lexical_match_depth(const std::filesystem::path& path,
                                               const std::filesystem::path& folder);

// The same on the path identities of both (resolves them on disk).
std::optional<std::size_t> volume_match_depth(const std::filesystem::path& path,
                                              const std::filesystem::path& folder);

}  // namespace zelvo_scratch::paths
