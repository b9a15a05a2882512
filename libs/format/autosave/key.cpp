#include "libs/base/utf8.hpp"
#include "libs/format/autosave.hpp"

namespace marblewick_format::autosave {

std::string sanitize(std::string_view text) {
  if (text.empty()) return "untitled";
  std::string key;
  key.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = marblewick_base::next_code_point_lossy(text, pos);
    const bool kept = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
                      (c >= U'0' && c <= U'9') || c == U'-';
    key.push_back(kept ? static_cast<char>(c) : '_');
  }
  return key;
}

}  // namespace marblewick_format::autosave
