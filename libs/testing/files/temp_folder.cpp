#include "libs/testing/files/temp_folder.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "libs/base/panic.hpp"

namespace marblewick_testing {

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    MW_PANIC("TempFolder: cannot make a folder under the system temporary folder; check TMPDIR");
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // A test may have taken the owner's rights away from the folder itself.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

}  // namespace marblewick_testing
