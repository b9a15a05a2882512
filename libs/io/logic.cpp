#include "libs/io/logic.hpp"

#include "libs/base/utf8.hpp"

#include <array>
#include <vector>

namespace marblewick_io::logic {

namespace {

struct Label {
  std::string_view key;
  std::string_view english;
  std::string_view arabic;
};

constexpr std::array<Label, 9> LABELS{{
    {"blend_mode", "blend mode", "وضع المزج"},
    {"response_curves", "per-control response curves", "منحنيات استجابة التحكم"},
    {"mixer_after_stroke", "mixer load/clean after stroke", "تحميل فرشاة المزج وتنظيفها بعد الضربة"},
    {"erase", "erase mode", "وضع المسح"},
    {"pencil", "hard-edged (pencil) tips", "الرؤوس حادة الحواف (القلم)"},
    {"square", "square tips", "الرؤوس المربعة"},
    {"build_up_rate", "build-up rate", "معدل التراكم"},
    {"color", "brush colour", "لون الفرشاة"},
    {"capture_size", "“Capture brush size” off", "«التقاط حجم الفرشاة» متوقف"},
}};

bool reserved(char32_t c) {
  return c < 32 || (c >= 127 && c <= 159) || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' ||
         c == '>' || c == '?' || c == '\\' || c == '|';
}

bool trimmed_away(char32_t c) { return c == '.' || marblewick_base::is_white_space(c); }

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(marblewick_base::next_code_point_lossy(text, pos));
  return out;
}

}  // namespace

std::string file_stem(std::string_view name, std::string_view fallback) {
  std::vector<char32_t> chars = decode(name);
  for (char32_t& c : chars) {
    if (reserved(c)) c = '_';
  }
  std::size_t begin = 0;
  std::size_t end = chars.size();
  while (begin < end && trimmed_away(chars[begin])) ++begin;
  while (end > begin && trimmed_away(chars[end - 1])) --end;
  end = std::min(end, begin + 100);
  while (end > begin && trimmed_away(chars[end - 1])) --end;
  if (begin == end) return std::string(fallback);
  std::string out;
  for (std::size_t i = begin; i < end; ++i) marblewick_base::append_utf8(out, chars[i]);
  return out;
}

std::string_view unmapped_label(std::string_view label, int language) {
  for (const Label& l : LABELS) {
    if (l.key != label) continue;
    if (language == 0) return l.english;
    if (language == 1) return l.arabic;
  }
  return label;
}

}  // namespace marblewick_io::logic
