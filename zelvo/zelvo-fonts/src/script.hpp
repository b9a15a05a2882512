#pragma once
// Writing scripts for font fallback: which script a character is written in,
// and the stretches of a text written in one script. Characters shared by
// all scripts (digits, punctuation, symbols, white space, combining marks)
// have none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zelvo_fonts {

namespace script {

// Values are fixed: tables elsewhere are indexed by them.
enum class Script : std::uint8_t {
  Latin = 0,
  Arabic = 1,
  Hebrew = 2,
  Greek = 3,
  Cyrillic = 4,
  Armenian = 5,
  Georgian = 6,
  Devanagari = 7,
  Bengali = 8,
  Tamil = 9,
  Thai = 10,
  Han = 11,
  Kana = 12,
  Hangul = 13,
};

// The script of `c`; none for characters common to all scripts and for
// scripts outside the list.
std::optional<Script> of_char(char32_t c);

}  // namespace script

namespace fallback {

// One stretch of consecutive characters of one script: bytes [start, end).
struct ScriptRun {
  std::size_t start = 0;
  std::size_t end = 0;
  script::Script script = script::Script::Latin;

  friend bool operator==(const ScriptRun&, const ScriptRun&) = default;
};

// The runs of `text` in text order. A character without a script belongs to
// no run and ends the one before it; ill-formed UTF-8 counts as U+FFFD.
std::vector<ScriptRun> script_runs(std::string_view text);

}  // namespace fallback

}  // namespace zelvo_fonts
