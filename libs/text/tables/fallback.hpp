#pragma once
// The families fallback rests on: the ordered candidate list (CJK families
// in the order the locale prefers) and the built-in Japanese faces with the
// rules that order them.
//
// The built-in Mincho face is IPAexMincho, listed under its own name; it
// stands wherever a Mincho face of the built-in set is meant.

#include "libs/text/tables/cjk.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_text::fonts {

// 94 family names: Latin, Arabic and Hebrew, South-East Asian and Indic
// families, the four CJK blocks in `order`, then the wide-coverage and
// emoji families.
std::vector<std::string_view> fallback_candidates(const cjk::ScriptOrder& order);

}  // namespace marblewick_text::fonts

namespace marblewick_text::lathe_fonts {

// One face of the built-in font set; the file is Debian's, read when the
// font database registers it.
struct LatheFont {
  std::string_view family;
  std::string_view style;
  std::span<const std::string_view> scripts;  // ISO 15924 tags
  std::string_view path;
};

// Four faces, in registration order: the Mincho stand-in, BIZ UDPGothic
// Regular and Bold, BIZ UDMincho.
const std::vector<LatheFont>& embedded_fonts();

// The Japanese faces for the interface: Gothic Regular first, then the
// other Regular faces, then the rest (BIZ UDPGothic Regular, Bold, the
// Mincho faces).
std::vector<const LatheFont*> japanese_for_ui();
// Their families, Gothic before Mincho.
std::vector<std::string_view> japanese_families();
// `families` with the built-in Japanese families among them reordered in
// place, Mincho families first; every other name keeps its position.
std::vector<std::string> mincho_first(const std::vector<std::string>& families);
// Whether the family name denotes a serif design ("sans" and "gothic" win).
bool is_serif_family(std::string_view name);

}  // namespace marblewick_text::lathe_fonts
