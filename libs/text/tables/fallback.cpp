#include "libs/text/tables/fallback.hpp"

#include <algorithm>
#include <array>

namespace marblewick_text::fonts {

namespace {

using namespace std::string_view_literals;

constexpr std::array kLatinArabicHebrew = {"Noto Sans"sv,   "Segoe UI"sv,     "DejaVu Sans"sv,
                                           "Geeza Pro"sv,   "Arial Hebrew"sv, "Noto Sans Arabic"sv,
                                           "Noto Sans Hebrew"sv};
constexpr std::array kThai = {"Leelawadee UI"sv,  "Leelawadee"sv,       "Tahoma"sv,
                              "Thonburi"sv,       "Sukhumvit Set"sv,    "Noto Sans Thai"sv,
                              "Noto Sans Thai Looped"sv, "Noto Sans Thai UI"sv};
constexpr std::array kKhmer = {"Khmer Sangam MN"sv, "Khmer MN"sv, "Khmer UI"sv,
                               "Noto Sans Khmer"sv};
constexpr std::array kLao = {"Lao Sangam MN"sv, "Lao MN"sv, "Lao UI"sv, "Noto Sans Lao"sv,
                             "Noto Sans Lao Looped"sv};
constexpr std::array kMyanmar = {"Myanmar Sangam MN"sv, "Myanmar MN"sv, "Myanmar Text"sv,
                                 "Noto Sans Myanmar"sv};

// Each list opens with "Nirmala UI"; names are added once. Short lists end
// with empty names.
constexpr std::array<std::array<std::string_view, 5>, 9> kIndic = {{
    {"Nirmala UI", "Kohinoor Devanagari", "Devanagari Sangam MN", "Noto Sans Devanagari",
     "Noto Sans Devanagari UI"},
    {"Nirmala UI", "Kohinoor Bangla", "Bangla Sangam MN", "Noto Sans Bengali",
     "Noto Sans Bengali UI"},
    {"Nirmala UI", "Gurmukhi Sangam MN", "Noto Sans Gurmukhi", "Noto Sans Gurmukhi UI"},
    {"Nirmala UI", "Kohinoor Gujarati", "Gujarati Sangam MN", "Noto Sans Gujarati",
     "Noto Sans Gujarati UI"},
    {"Nirmala UI", "Tamil Sangam MN", "Noto Sans Tamil", "Noto Sans Tamil UI"},
    {"Nirmala UI", "Kohinoor Telugu", "Telugu Sangam MN", "Noto Sans Telugu",
     "Noto Sans Telugu UI"},
    {"Nirmala UI", "Kannada Sangam MN", "Noto Sans Kannada", "Noto Sans Kannada UI"},
    {"Nirmala UI", "Malayalam Sangam MN", "Noto Sans Malayalam", "Noto Sans Malayalam UI"},
    {"Nirmala UI", "Sinhala Sangam MN", "Noto Sans Sinhala", "Noto Sans Sinhala UI"},
}};

constexpr std::array kJapaneseSystem = {"Hiragino Sans"sv, "Hiragino Kaku Gothic ProN"sv,
                                        "Yu Gothic"sv,     "Meiryo"sv,
                                        "Noto Sans CJK JP"sv, "Noto Sans JP"sv,
                                        "IPAexGothic"sv};
constexpr std::array kSimplified = {"PingFang SC"sv,         "Hiragino Sans GB"sv,
                                    "Microsoft YaHei"sv,     "Noto Sans CJK SC"sv,
                                    "Noto Sans SC"sv,        "WenQuanYi Micro Hei"sv,
                                    "WenQuanYi Zen Hei"sv,   "Heiti SC"sv};
constexpr std::array kTraditional = {"PingFang TC"sv,      "Microsoft JhengHei"sv,
                                     "Noto Sans CJK TC"sv, "Noto Sans TC"sv,
                                     "Hiragino Sans CNS"sv, "Heiti TC"sv};
constexpr std::array kKorean = {"Apple SD Gothic Neo"sv, "Malgun Gothic"sv,
                                "Noto Sans CJK KR"sv,    "Noto Sans KR"sv,
                                "NanumGothic"sv,         "UnDotum"sv};
constexpr std::array kLast = {"Arial Unicode MS"sv, "Apple Color Emoji"sv, "Segoe UI Emoji"sv,
                              "Noto Color Emoji"sv};

template <class List>
void append(std::vector<std::string_view>& out, const List& names) {
  for (const auto name : names) out.push_back(name);
}

}  // namespace

std::vector<std::string_view> fallback_candidates(const cjk::ScriptOrder& order) {
  std::vector<std::string_view> out;
  out.reserve(128);
  append(out, kLatinArabicHebrew);
  append(out, kThai);
  append(out, kKhmer);
  append(out, kLao);
  append(out, kMyanmar);
  for (const auto& list : kIndic) {
    for (const auto name : list) {
      if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    }
  }
  for (const cjk::CjkScript script : order) {
    switch (script) {
      case cjk::CjkScript::Japanese:
        append(out, lathe_fonts::japanese_families());
        append(out, kJapaneseSystem);
        break;
      case cjk::CjkScript::SimplifiedChinese: append(out, kSimplified); break;
      case cjk::CjkScript::TraditionalChinese: append(out, kTraditional); break;
      case cjk::CjkScript::Korean: append(out, kKorean); break;
    }
  }
  append(out, kLast);
  return out;
}

}  // namespace marblewick_text::fonts

namespace marblewick_text::lathe_fonts {

namespace {

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}


constexpr std::string_view kJapaneseScripts[] = {"Jpan", "Latn"};

}  // namespace

const std::vector<LatheFont>& embedded_fonts() {
  static const std::vector<LatheFont> fonts = {
      {"IPAexMincho", "Regular", kJapaneseScripts,
       "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf"},
      {"BIZ UDPGothic", "Regular", kJapaneseScripts,
       "/usr/share/fonts/truetype/bizud-gothic/BIZUDPGothic-Regular.ttf"},
      {"BIZ UDPGothic", "Bold", kJapaneseScripts,
       "/usr/share/fonts/truetype/bizud-gothic/BIZUDPGothic-Bold.ttf"},
      {"BIZ UDMincho", "Regular", kJapaneseScripts,
       "/usr/share/fonts/truetype/bizud-mincho/BIZUDMincho-Regular.ttf"},
  };
  return fonts;
}

std::vector<const LatheFont*> japanese_for_ui() {
  std::vector<const LatheFont*> out;
  for (const auto& f : embedded_fonts()) {
    if (std::find(f.scripts.begin(), f.scripts.end(), "Jpan") != f.scripts.end()) {
      out.push_back(&f);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const LatheFont* a, const LatheFont* b) {
    const auto key = [](const LatheFont* f) {
      return std::pair{f->family != "BIZ UDPGothic", f->style != "Regular"};
    };
    return key(a) < key(b);
  });
  return out;
}

std::vector<std::string_view> japanese_families() {
  std::vector<std::string_view> out;
  for (const LatheFont* f : japanese_for_ui()) {
    if (std::find(out.begin(), out.end(), f->family) == out.end()) out.push_back(f->family);
  }
  std::stable_sort(out.begin(), out.end(), [](std::string_view a, std::string_view b) {
    return !contains(a, "Mincho") && contains(b, "Mincho");
  });
  return out;
}

std::vector<std::string> mincho_first(const std::vector<std::string>& families) {
  const auto builtin = japanese_families();
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (std::find(builtin.begin(), builtin.end(), families[i]) != builtin.end()) {
      positions.push_back(i);
    }
  }
  std::vector<std::string> out = families;
  std::vector<std::string> names;
  for (const auto i : positions) names.push_back(families[i]);
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return contains(a, "Mincho") && !contains(b, "Mincho");
  });
  for (std::size_t k = 0; k < positions.size(); ++k) out[positions[k]] = names[k];
  return out;
}

bool is_serif_family(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (contains(lower, "sans") || contains(lower, "gothic")) return false;
  static constexpr std::string_view kSerif[] = {
      "serif",    "mincho",     "minch\xC5\x8D", "song",    "ming",      "myeongjo", "myungjo",
      "batang",   "times",      "georgia",       "garamond", "minion",   "baskerville",
      "caslon",   "bodoni",     "didot",         "palatino", "cambria",  "book antiqua",
      "century",  "hoefler"};
  return std::any_of(std::begin(kSerif), std::end(kSerif),
                     [&](std::string_view w) { return contains(lower, w); });
}

}  // namespace marblewick_text::lathe_fonts
