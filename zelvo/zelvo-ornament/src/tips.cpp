#include "zelvo/zelvo-ornament/src/tips.hpp"

#include "libs/base/json/define.hpp"

#include <cmath>

namespace zelvo_ornament::tips {

namespace {

constexpr std::size_t MAX_NAME_BYTES = 256;
constexpr std::size_t MAX_FRAMES = 64;
constexpr std::uint32_t MAX_FRAME_SIDE = 256;
constexpr std::uint64_t MAX_TOTAL_PIXELS = 1'048'576;

// Decodes one UTF-8 character at `i`, advancing it; invalid bytes count as
// one character each (U+FFFD), which is neither white space nor control.
char32_t next_char(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = len == 1 ? b : b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto cont = static_cast<unsigned char>(s[i + k]);
    if ((cont & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (cont & 0x3F);
  }
  i += len;
  return c;
}

bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool name_valid(std::string_view name) {
  bool blank = true;
  for (std::size_t i = 0; i < name.size();) {
    if (!white_space(next_char(name, i))) blank = false;
  }
  if (blank || name.size() > MAX_NAME_BYTES) return false;
  for (std::size_t i = 0; i < name.size();) {
    if (control(next_char(name, i))) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> Ornament::validate() const {
  if (!name_valid(name)) return "ornament.name_invalid";
  if (frames.empty() || frames.size() > MAX_FRAMES) return "ornament.frame_count";
  std::uint64_t total = 0;
  for (const Frame& f : frames) {
    if (f.width < 1 || f.width > MAX_FRAME_SIDE || f.height < 1 || f.height > MAX_FRAME_SIDE) {
      return "ornament.frame_dimensions";
    }
    if (f.alpha.size() != static_cast<std::uint64_t>(f.width) * f.height) return "ornament.frame_pixels";
    total += f.alpha.size();
    if (total > MAX_TOTAL_PIXELS) return "ornament.total_pixels";
  }
  if (!std::isfinite(spacing) || spacing < 0.01f || spacing > 10.0f) return "ornament.spacing_invalid";
  if (!std::isfinite(scaleJitter) || scaleJitter < 0.0f || scaleJitter > 1.0f) return "ornament.jitter_invalid";
  return std::nullopt;
}

}  // namespace zelvo_ornament::tips

MW_JSON_ENTRY_POINTS(zelvo_ornament::tips::Ornament);
MW_JSON_ENTRY_POINTS(zelvo_ornament::tips::Frame);
