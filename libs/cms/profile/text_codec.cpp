// Text helpers shared by the decoders: lossy UTF-8, Unicode trimming and the
// quoted form of type signatures in messages.

#include <cstdio>
#include <string>

#include "libs/base/utf8.hpp"
#include "libs/cms/profile/decode.hpp"

namespace marblewick_cms::profile {
namespace {

// Unicode's White_Space property.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

void append_code_point(std::string& out, char32_t c) { marblewick_base::append_utf8(out, c); }

std::string utf8_lossy(Bytes bytes) { return marblewick_base::to_valid_utf8(bytes); }

std::string signature_text(std::uint32_t signature) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(signature >> 24),
                             static_cast<std::uint8_t>(signature >> 16),
                             static_cast<std::uint8_t>(signature >> 8),
                             static_cast<std::uint8_t>(signature)};
  return utf8_lossy(Bytes(b, 4));
}

std::string debug_quoted(const std::string& utf8) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const char32_t c = marblewick_base::next_code_point_lossy(utf8, i);
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\0': out += "\\0"; break;
      case U'\t': out += "\\t"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      default:
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out.append(utf8, start, i - start);
        }
    }
  }
  out += '"';
  return out;
}

std::string trim_unicode_space(const std::string& utf8) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last non-space code point
  bool seen = false;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    if (!is_unicode_space(marblewick_base::next_code_point_lossy(utf8, i))) {
      if (!seen) begin = start, seen = true;
      end = i;
    }
  }
  return seen ? utf8.substr(begin, end - begin) : std::string();
}

}  // namespace marblewick_cms::profile
