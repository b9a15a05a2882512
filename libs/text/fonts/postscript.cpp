// Reading a family, weight and slant out of a PostScript name alone
// ("AcmeSans-BoldItalicMT" is Acme Sans, 700, italic).

#include "libs/text/fonts/font_db.hpp"

#include "libs/base/utf8.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <string>
#include <vector>

namespace marblewick_text::fonts {

namespace {

using namespace std::string_view_literals;

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string unicode_lower(std::string_view s) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

constexpr std::array kSplitWeights = {
    "thin"sv,     "book"sv,     "demi"sv,      "bold"sv,      "light"sv,     "roman"sv,
    "heavy"sv,    "black"sv,    "medium"sv,    "regular"sv,   "hairline"sv,  "semibold"sv,
    "demibold"sv, "extrabold"sv, "ultrabold"sv, "extralight"sv, "ultralight"sv};

// Longer words first; compared case-sensitively.
constexpr std::array kTrailingWeights = {
    "ExtraLight"sv, "UltraLight"sv, "ExtraBold"sv, "UltraBold"sv, "SemiBold"sv, "DemiBold"sv,
    "Hairline"sv,   "Regular"sv,    "Medium"sv,    "Normal"sv,    "Heavy"sv,    "Black"sv,
    "Light"sv,      "Thin"sv,       "Bold"sv,      "Demi"sv};

struct WeightWord {
  std::string_view word;
  std::uint16_t weight;
};

constexpr std::array<WeightWord, 14> kWeights = {{{"thin", 100},
                                                  {"hairline", 100},
                                                  {"extralight", 200},
                                                  {"ultralight", 200},
                                                  {"light", 300},
                                                  {"medium", 500},
                                                  {"semibold", 600},
                                                  {"demibold", 600},
                                                  {"demi", 600},
                                                  {"extrabold", 800},
                                                  {"ultrabold", 800},
                                                  {"heavy", 800},
                                                  {"black", 900},
                                                  {"bold", 700}}};

bool strip_suffix(std::string_view& s, std::string_view suffix) {
  if (!s.ends_with(suffix)) return false;
  s.remove_suffix(suffix.size());
  return true;
}

// (family part, style part)
std::pair<std::string_view, std::string_view> split(std::string_view name) {
  const auto last = name.rfind('-');
  if (last != std::string_view::npos) {
    std::string_view family = name.substr(0, last), style = name.substr(last + 1);
    const std::string lowered = ascii_lower(style);
    const auto before = family.rfind('-');
    if ((lowered == "italic" || lowered == "oblique" || lowered == "it") &&
        before != std::string_view::npos) {
      const std::string word = ascii_lower(family.substr(before + 1));
      for (const auto w : kSplitWeights) {
        if (word == w) return {name.substr(0, before), name.substr(before + 1)};
      }
    }
    return {family, style};
  }
  std::string_view core = name;
  while (strip_suffix(core, "MT")) {
  }
  while (strip_suffix(core, "PS")) {
  }
  bool removed = false;
  for (const auto italic : {"Italic"sv, "Oblique"sv}) {
    if (core.size() > italic.size() && core.ends_with(italic)) {
      core.remove_suffix(italic.size());
      removed = true;
      break;
    }
  }
  for (const auto w : kTrailingWeights) {
    if (core.size() > w.size() && core.ends_with(w)) {
      core.remove_suffix(w.size());
      removed = true;
      break;
    }
  }
  if (!removed || core.ends_with("MT")) return {name, {}};
  return {name.substr(0, core.size()), name.substr(core.size())};
}

std::string family_name(std::string_view part) {
  std::string_view stripped = part;
  for (const auto suffix : {"MT"sv, "PS"sv, "Std"sv, "Pro"sv}) {
    while (strip_suffix(stripped, suffix)) {
    }
  }
  std::vector<char32_t> chars;
  std::size_t pos = 0;
  while (pos < stripped.size()) chars.push_back(marblewick_base::next_code_point_lossy(stripped, pos));
  std::string out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const auto c = static_cast<UChar32>(chars[i]);
    if (i > 0 && u_isupper(c)) {
      const auto prev = static_cast<UChar32>(chars[i - 1]);
      const bool next_lower = i + 1 < chars.size() && u_islower(static_cast<UChar32>(chars[i + 1]));
      if (u_islower(prev) || (u_isupper(prev) && next_lower)) out.push_back(' ');
    }
    marblewick_base::append_utf8(out, chars[i]);
  }
  if (part.size() >= 3 && part.ends_with("Pro")) {
    out += " Pro";
  } else if (part.size() >= 3 && part.ends_with("Std")) {
    out += " Std";
  }
  const auto first = out.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(" \t\n\r\f\v") - first + 1);
}

}  // namespace

ResolvedFont guess_from_postscript(std::string_view postscript_name) {
  const auto [family_part, style_part] = split(postscript_name);
  ResolvedFont r;
  r.family = family_name(family_part);
  const std::string style = unicode_lower(style_part);
  for (const auto& w : kWeights) {
    if (style.find(w.word) != std::string::npos) {
      r.weight = w.weight;
      break;
    }
  }
  r.italic = style.find("italic") != std::string::npos || style.ends_with("it") ||
             style.find("oblique") != std::string::npos;
  r.exact = false;
  return r;
}

}  // namespace marblewick_text::fonts
