#pragma once
// A fresh private folder for one test, under the system temporary folder,
// removed with everything in it at the end.

#include <filesystem>
#include <string_view>

namespace marblewick_testing {

class TempFolder {
 public:
  // Named "<prefix>-XXXXXX" with the X's made unique. A folder that cannot
  // be made panics: nothing a test does there could mean anything.
  explicit TempFolder(std::string_view prefix = "marblewick-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace marblewick_testing
