#pragma once
// Fallback fonts for the interface's own text: the script of a character
// (20 scripts its built-in fonts lack), the system font files likely to
// cover a script (ranked by file name alone), and the face of a file that
// really maps the character. CJK characters take the cjk module's road.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace marblewick_text::scripts {

// Fixed values: the font-name key table is indexed by them.
enum class Script : std::uint8_t {
  Thai = 0,
  Lao = 1,
  Khmer = 2,
  Myanmar = 3,
  Tibetan = 4,
  Arabic = 5,
  Hebrew = 6,
  Armenian = 7,
  Georgian = 8,
  Ethiopic = 9,
  Devanagari = 10,
  Bengali = 11,
  Gurmukhi = 12,
  Gujarati = 13,
  Oriya = 14,
  Tamil = 15,
  Telugu = 16,
  Kannada = 17,
  Malayalam = 18,
  Sinhala = 19,
};

std::optional<Script> classify(char32_t c);

// At most 16 of `paths`, best first: by the rank of the font-name key the
// file name matches, then the style penalty (regular, variable, other,
// bold/italic/condensed...), then the path. Reads no files.
std::vector<std::filesystem::path> candidates(Script script,
                                              std::span<const std::filesystem::path> paths);
std::vector<std::filesystem::path> system_candidates(Script script);

// The index of the first face of the file whose character map maps `c`.
std::optional<std::uint32_t> covering_face(std::span<const std::uint8_t> data, char32_t c);

// Every font file under the system font folders, sorted, without
// duplicates; listed once per process.
const std::vector<std::filesystem::path>& system_font_files();
// The same list built from `roots` (collected at depth 0, then sorted and
// freed of adjacent duplicates).
std::vector<std::filesystem::path> font_files_under(std::span<const std::filesystem::path> roots);

}  // namespace marblewick_text::scripts
