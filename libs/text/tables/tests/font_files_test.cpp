#include "libs/text/tables/font_files.hpp"

#include "libs/testing/files/env_var.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace marblewick_text::fonts {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CollectFontFiles, KeepsTheFourExtensionsInAnyCase) {
  marblewick_testing::TempFolder dir;
  for (const char* name : {"A.TTF", "b.OtC", "c.otf", "d.ttc", ".ttf", "font.woff",
                           "font.ttf.bak", "noext", "e.Ttf"}) {
    touch(dir.path() / name);
  }
  std::vector<fs::path> out;
  collect_font_files(dir.path(), 0, out);
  EXPECT_EQ(names(out), (std::vector<std::string>{"A.TTF", "b.OtC", "c.otf", "d.ttc", "e.Ttf"}));
}

TEST(CollectFontFiles, DescendsEightLevelsBelowTheStart) {
  marblewick_testing::TempFolder dir;
  fs::path p = dir.path();
  for (int level = 1; level <= 9; ++level) {
    p /= "d";
    touch(p / ("level" + std::to_string(level) + ".ttf"));
  }
  std::vector<fs::path> out;
  collect_font_files(dir.path(), 0, out);
  EXPECT_EQ(out.size(), 8u);
  EXPECT_EQ(std::count_if(out.begin(), out.end(),
                          [](const fs::path& f) { return f.filename() == "level9.ttf"; }),
            0);
}

TEST(CollectFontFiles, UnreadableFolderAddsNothing) {
  std::vector<fs::path> out;
  collect_font_files("/nonexistent/marblewick/fonts", 0, out);
  EXPECT_TRUE(out.empty());
}

TEST(CollectFontFiles, ALinkToAnAncestorEnds) {
  marblewick_testing::TempFolder dir;
  touch(dir.path() / "sub" / "a.ttf");
  fs::create_directory_symlink(dir.path(), dir.path() / "sub" / "loop");
  std::vector<fs::path> out;
  collect_font_files(dir.path(), 0, out);
  EXPECT_EQ(names(out), (std::vector<std::string>{"a.ttf"}));
}

TEST(SystemFontDirs, LinuxFoldersThenTheHomeFolders) {
  {
    marblewick_testing::EnvVar home("HOME", "/home/u");
    EXPECT_EQ(system_font_dirs(),
              (std::vector<fs::path>{"/usr/share/fonts", "/usr/local/share/fonts",
                                     "/home/u/.local/share/fonts", "/home/u/.fonts"}));
  }
  marblewick_testing::EnvVar no_home("HOME", std::nullopt);
  EXPECT_EQ(system_font_dirs(),
            (std::vector<fs::path>{"/usr/share/fonts", "/usr/local/share/fonts"}));
}

}  // namespace
}  // namespace marblewick_text::fonts
