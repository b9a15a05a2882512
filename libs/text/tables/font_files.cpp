#include "libs/text/tables/font_files.hpp"

#include "libs/base/utf8.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace marblewick_text::fonts {

namespace {

constexpr std::uint32_t kMaxDepth = 8;

using DirId = std::pair<dev_t, ino_t>;

void collect(const std::filesystem::path& folder, std::uint32_t depth,
             std::vector<std::filesystem::path>& out, std::set<DirId>& visited) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0 && !visited.insert({st.st_dev, st.st_ino}).second) return;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    const std::filesystem::path path = folder / it->path().filename();
    std::error_code type_ec;
    if (std::filesystem::is_directory(path, type_ec)) {
      if (depth < kMaxDepth) collect(path, depth + 1, out, visited);
      continue;
    }
    if (has_font_extension(path)) out.push_back(path);
  }
}

}  // namespace

std::vector<std::filesystem::path> system_font_dirs() {
  std::vector<std::filesystem::path> dirs = {"/usr/share/fonts", "/usr/local/share/fonts"};
  if (const char* home = std::getenv("HOME")) {
    dirs.push_back(std::filesystem::path(home) / ".local/share/fonts");
    dirs.push_back(std::filesystem::path(home) / ".fonts");
  }
  return dirs;
}

void collect_font_files(const std::filesystem::path& folder, std::uint32_t depth,
                        std::vector<std::filesystem::path>& out) {
  std::set<DirId> visited;
  collect(folder, depth, out, visited);
}

bool has_font_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return false;
  std::string ext = name.substr(dot + 1);
  if (!marblewick_base::is_utf8(ext)) return false;
  for (char& ch : ext) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc";
}

}  // namespace marblewick_text::fonts
