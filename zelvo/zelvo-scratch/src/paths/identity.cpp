#include "zelvo/zelvo-scratch/src/paths/identity.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "zelvo/zelvo-scratch/src/utf8.hpp"

namespace zelvo_scratch::paths {
namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::optional<std::size_t> match_depth(std::string_view path, std::string_view folder) {
  const auto a = components(path);
  const auto b = components(folder);
  if (b.size() > a.size()) return std::nullopt;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (a[i] != b[i]) return std::nullopt;
  }
  return b.size();
}

}  // namespace

bool means_system_temp(const std::filesystem::path& location) {
  if (location.empty()) return true;
  return components(location.native()) == components(kSystemTemp);
}

std::filesystem::path display_path(const std::filesystem::path& path) {
  const std::string& s = path.native();
  if (!utf8::valid(s)) return path;
  constexpr std::string_view kUnc = R"(\\?\UNC\)";
  constexpr std::string_view kVerbatim = R"(\\?\)";
  if (s.starts_with(kUnc)) return std::string(R"(\\)") + s.substr(kUnc.size());
  if (s.starts_with(kVerbatim)) return s.substr(kVerbatim.size());
  return path;
}

std::string lexical_identity(const std::filesystem::path& path) {
  std::string shown = display_path(path).native();
  if (!utf8::valid(shown) || shown.size() < 2) return shown;
  const bool drive = shown[1] == ':' && ascii_letter(shown[0]);
  const bool unc = shown[0] == '\\' && shown[1] == '\\';
  if (!drive && !unc) return shown;
  for (char& c : shown) {
    if (c == '\\') c = '/';
  }
  return utf8::to_lower(shown);
}

std::string path_identity(const std::filesystem::path& path) {
  // realpath: absolute, every link resolved, the path must exist.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (resolved) return lexical_identity(std::filesystem::path(resolved.get()));
  return lexical_identity(path);
}

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  if (path.starts_with('/')) {
    out.push_back(path.substr(0, 1));
    pos = 1;
  }
  while (pos <= path.size()) {
    const std::size_t end = std::min(path.find('/', pos), path.size());
    const std::string_view part = path.substr(pos, end - pos);
    // A leading "." stays (a path relative to the current folder); others go.
    if (!part.empty() && (part != "." || pos == 0)) out.push_back(part);
    pos = end + 1;
  }
  return out;
}

std::optional<std::size_t> lexical_match_depth(const std::filesystem::path& path,
                                               const std::filesystem::path& folder) {
  return match_depth(lexical_identity(path), lexical_identity(folder));
}

std::optional<std::size_t> volume_match_depth(const std::filesystem::path& path,
                                              const std::filesystem::path& folder) {
  return match_depth(path_identity(path), path_identity(folder));
}

}  // namespace zelvo_scratch::paths
