#include "libs/base/utf16.hpp"

#include "libs/base/utf8.hpp"

namespace marblewick_base {
namespace {

constexpr bool is_high_surrogate(std::uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool is_low_surrogate(std::uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string utf16_to_utf8_lossy(std::span<const std::uint16_t> units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint16_t u = units[i];
    if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      const char32_t c =
          0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00);
      append_utf8(out, c);
      ++i;
    } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
      append_utf8(out, U'\uFFFD');
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

void append_utf16(std::vector<std::uint16_t>& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<std::uint16_t>(code_point));
    return;
  }
  const char32_t v = code_point - 0x10000;
  out.push_back(static_cast<std::uint16_t>(0xD800 + (v >> 10)));
  out.push_back(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
}

std::vector<std::uint16_t> utf16_units_within(std::string_view text, std::size_t max_units) {
  std::vector<std::uint16_t> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_code_point_lossy(text, pos);
    const std::size_t width = c < 0x10000 ? 1 : 2;
    if (out.size() + width > max_units) break;
    append_utf16(out, c);
  }
  return out;
}

std::string utf8_or_latin1(std::span<const std::uint8_t> bytes) {
  const std::string_view as_text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (is_utf8(as_text)) return std::string(as_text);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) append_utf8(out, b);
  return out;
}

}  // namespace marblewick_base
