#pragma once
// The program's version as "--version" prints it.

#include <string>
#include <string_view>

namespace marblewick_engine::build_info {

// "{version} ({revision})" with at most the first nine characters of the
// trimmed revision, or "{version} (dev build)" when it is blank.
std::string long_version(std::string_view version, std::string_view revision);

// The same for this build's release version and source revision.
std::string long_version();

}  // namespace marblewick_engine::build_info
