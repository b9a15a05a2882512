#include "zelvo/zelvo-fonts/src/script.hpp"

#include "libs/base/utf8.hpp"

#include <unicode/uscript.h>

namespace zelvo_fonts {

namespace script {

std::optional<Script> of_char(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode code = uscript_getScript(static_cast<UChar32>(c), &status);
  if (U_FAILURE(status)) return std::nullopt;
  switch (code) {
    case USCRIPT_LATIN: return Script::Latin;
    case USCRIPT_ARABIC: return Script::Arabic;
    case USCRIPT_HEBREW: return Script::Hebrew;
    case USCRIPT_GREEK: return Script::Greek;
    case USCRIPT_CYRILLIC: return Script::Cyrillic;
    case USCRIPT_ARMENIAN: return Script::Armenian;
    case USCRIPT_GEORGIAN: return Script::Georgian;
    case USCRIPT_DEVANAGARI: return Script::Devanagari;
    case USCRIPT_BENGALI: return Script::Bengali;
    case USCRIPT_TAMIL: return Script::Tamil;
    case USCRIPT_THAI: return Script::Thai;
    case USCRIPT_HAN: return Script::Han;
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA: return Script::Kana;
    case USCRIPT_HANGUL: return Script::Hangul;
    default: return std::nullopt;
  }
}

}  // namespace script

namespace fallback {

std::vector<ScriptRun> script_runs(std::string_view text) {
  std::vector<ScriptRun> runs;
  std::optional<ScriptRun> open;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t c = marblewick_base::next_code_point_lossy(text, pos);
    const auto s = script::of_char(c);
    if (open && (!s || *s != open->script)) {
      runs.push_back(*open);
      open.reset();
    }
    if (!s) continue;
    if (!open) open = ScriptRun{at, pos, *s};
    open->end = pos;
  }
  if (open) runs.push_back(*open);
  return runs;
}

}  // namespace fallback

}  // namespace zelvo_fonts
