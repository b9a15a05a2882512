#include "libs/text/tables/scripts.hpp"

#include "libs/base/utf8.hpp"
#include "libs/text/tables/bytes.hpp"
#include "libs/text/tables/font_files.hpp"
#include "libs/text/tables/sfnt.hpp"

#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <tuple>

namespace marblewick_text::scripts {

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

const std::array<std::vector<std::string_view>, 20>& keys() {
  static const std::array<std::vector<std::string_view>, 20> table = {{
      {"notosansthai", "notosansthailooped", "notosansthaiui", "notoserifthai", "leelawui",
       "leelawad", "tahoma", "thonburi", "sukhumvitset", "ayuthaya", "loma", "garuda", "waree",
       "kinnari", "norasi"},
      {"notosanslao", "notosanslaoui", "notoseriflao", "leelawui", "laosangammn", "laomn",
       "phetsarathot", "saysetthaot"},
      {"notosanskhmer", "notosanskhmerui", "notoserifkhmer", "leelawui", "daunpenh",
       "khmersangammn", "khmermn", "khmeros", "khmerossys"},
      {"notosansmyanmar", "notosansmyanmarui", "notoserifmyanmar", "mmrtext", "myanmarsangammn",
       "myanmarmn", "padauk"},
      {"notoseriftibetan", "himalaya", "kailasa", "jomolhari", "tibetanmachineuni"},
      {"notosansarabic", "notosansarabicui", "notonaskharabic", "notonaskharabicui",
       "notokufiarabic", "segoeui", "tahoma", "geezapro", "sfarabic", "dejavusans", "kacstone",
       "kacstbook", "amiri", "arial"},
      {"notosanshebrew", "notoserifhebrew", "segoeui", "arialhb", "sfhebrew", "dejavusans",
       "arial", "freesans", "culmus"},
      {"notosansarmenian", "notoserifarmenian", "segoeui", "sylfaen", "mshtakan", "dejavusans",
       "freesans"},
      {"notosansgeorgian", "notoserifgeorgian", "segoeui", "sylfaen", "dejavusans", "freesans"},
      {"notosansethiopic", "notoserifethiopic", "ebrima", "kefa", "abyssinicasil"},
      {"notosansdevanagari", "notosansdevanagariui", "notoserifdevanagari", "nirmala", "mangal",
       "kohinoor", "kohinoordevanagari", "itfdevanagari", "devanagarimt", "devanagarisangammn",
       "lohitdevanagari", "lohit-devanagari", "gargi", "freesans"},
      {"notosansbengali", "notosansbengaliui", "notoserifbengali", "nirmala", "vrinda",
       "kohinoorbangla", "banglasangammn", "banglamn", "lohitbengali", "lohit-bengali",
       "lohit-assamese"},
      {"notosansgurmukhi", "notosansgurmukhiui", "notoserifgurmukhi", "nirmala", "raavi",
       "gurmukhisangammn", "gurmukhimn", "lohit-gurmukhi", "lohit-punjabi"},
      {"notosansgujarati", "notosansgujaratiui", "notoserifgujarati", "nirmala", "shruti",
       "kohinoorgujarati", "gujaratisangammn", "gujaratimt", "lohit-gujarati"},
      {"notosansoriya", "notosansoriyaui", "notoseriforiya", "nirmala", "kalinga",
       "oriyasangammn", "oriyamn", "lohit-odia", "lohit-oriya"},
      {"notosanstamil", "notosanstamilui", "notoseriftamil", "nirmala", "latha", "tamilsangammn",
       "tamilmn", "lohit-tamil"},
      {"notosanstelugu", "notosansteluguui", "notoseriftelugu", "nirmala", "gautami",
       "kohinoortelugu", "telugusangammn", "telugumn", "lohit-telugu"},
      {"notosanskannada", "notosanskannadaui", "notoserifkannada", "nirmala", "tunga",
       "kannadasangammn", "kannadamn", "lohit-kannada"},
      {"notosansmalayalam", "notosansmalayalamui", "notoserifmalayalam", "nirmala", "kartika",
       "malayalamsangammn", "malayalammn", "lohit-malayalam"},
      {"notosanssinhala", "notosanssinhalaui", "notoserifsinhala", "nirmala", "iskpota",
       "sinhalasangammn", "sinhalamn", "lklug"},
  }};
  return table;
}

struct Range {
  char32_t lo, hi;
  Script script;
};

constexpr Range kRanges[] = {
    {0x0E00, 0x0E7F, Script::Thai},       {0x0E80, 0x0EFF, Script::Lao},
    {0x1780, 0x17FF, Script::Khmer},      {0x19E0, 0x19FF, Script::Khmer},
    {0x1000, 0x109F, Script::Myanmar},    {0xA9E0, 0xA9FF, Script::Myanmar},
    {0xAA60, 0xAA7F, Script::Myanmar},    {0x0F00, 0x0FFF, Script::Tibetan},
    {0x0600, 0x06FF, Script::Arabic},     {0x0750, 0x077F, Script::Arabic},
    {0x0870, 0x08FF, Script::Arabic},     {0xFB50, 0xFDFF, Script::Arabic},
    {0xFE70, 0xFEFF, Script::Arabic},     {0x0590, 0x05FF, Script::Hebrew},
    {0xFB1D, 0xFB4F, Script::Hebrew},     {0x0530, 0x058F, Script::Armenian},
    {0xFB13, 0xFB17, Script::Armenian},   {0x10A0, 0x10FF, Script::Georgian},
    {0x1C90, 0x1CBF, Script::Georgian},   {0x2D00, 0x2D2F, Script::Georgian},
    {0x1200, 0x139F, Script::Ethiopic},   {0x2D80, 0x2DDF, Script::Ethiopic},
    {0xAB00, 0xAB2F, Script::Ethiopic},   {0x0900, 0x097F, Script::Devanagari},
    {0xA8E0, 0xA8FF, Script::Devanagari},
};

std::string remove_spaces_underscores(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '_') out.push_back(c);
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

struct Candidate {
  std::size_t rank;
  int penalty;
  fs::path path;
};

int style_penalty(std::string_view style_part) {
  std::string lower(style_part);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower.empty() || lower == "-regular") return 0;
  if (lower.front() == '[') return 1;
  for (const auto w : {"bold"sv, "italic"sv, "oblique"sv, "condensed"sv, "narrow"sv, "black"sv,
                       "heavy"sv, "thin"sv, "light"sv}) {
    if (lower.find(w) != std::string::npos) return 3;
  }
  return 2;
}

std::optional<Candidate> rank_file(Script script, const fs::path& path) {
  const std::string name = path.filename().native();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  if (!fonts::has_font_extension(path)) return std::nullopt;
  const std::string stem = name.substr(0, dot);
  if (!marblewick_base::is_utf8(stem)) return std::nullopt;
  const auto cut = stem.find_first_of("-[");
  const std::string family_part = stem.substr(0, cut);
  const std::string style_part = cut == std::string::npos ? "" : stem.substr(cut);
  const std::string family_key = unicode_lower(remove_spaces_underscores(family_part));
  const std::string full_key = remove_spaces_underscores(unicode_lower(stem));
  const auto& list = keys()[static_cast<std::size_t>(script)];
  for (std::size_t rank = 0; rank < list.size(); ++rank) {
    if (list[rank] == full_key) return Candidate{rank, 0, path};
    if (list[rank] == family_key) return Candidate{rank, style_penalty(style_part), path};
  }
  return std::nullopt;
}

bool maps(const BeBytes& data, std::uint32_t index, char32_t c) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data.data().data()),
                                   static_cast<unsigned>(data.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, index);
  hb_font_t* font = hb_font_create(face);
  hb_codepoint_t glyph = 0;
  const bool found = hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0;
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return found;
}

}  // namespace

std::optional<Script> classify(char32_t c) {
  for (const Range& r : kRanges) {
    if (c >= r.lo && c <= r.hi) return r.script;
  }
  if (c >= 0x0980 && c <= 0x0DFF) return static_cast<Script>(11 + (c / 128 - 19));
  return std::nullopt;
}

std::vector<fs::path> candidates(Script script, std::span<const fs::path> paths) {
  std::vector<Candidate> found;
  for (const auto& p : paths) {
    if (auto c = rank_file(script, p)) found.push_back(std::move(*c));
  }
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.rank, a.penalty) < std::tie(b.rank, b.penalty) ||
           (std::tie(a.rank, a.penalty) == std::tie(b.rank, b.penalty) && a.path < b.path);
  });
  std::vector<fs::path> out;
  for (std::size_t i = 0; i < found.size() && i < 16; ++i) out.push_back(found[i].path);
  return out;
}

std::vector<fs::path> system_candidates(Script script) {
  return candidates(script, system_font_files());
}

std::optional<std::uint32_t> covering_face(std::span<const std::uint8_t> bytes, char32_t c) {
  if (bytes.size() < 12 || bytes.size() > std::numeric_limits<unsigned>::max()) {
    return std::nullopt;
  }
  const BeBytes data(bytes);
  switch (sfnt::file_kind(data)) {
    case sfnt::FileKind::Other: return std::nullopt;
    case sfnt::FileKind::Collection: break;
    default: return maps(data, 0, c) ? std::optional<std::uint32_t>(0) : std::nullopt;
  }
  const std::uint32_t count = sfnt::collection_face_count(data);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto offset = sfnt::face_offset(data, i);
    if (!offset || !sfnt::table_directory(data, *offset)) continue;
    if (maps(data, i, c)) return i;
  }
  return std::nullopt;
}

std::vector<fs::path> font_files_under(std::span<const fs::path> roots) {
  std::vector<fs::path> files;
  for (const auto& root : roots) fonts::collect_font_files(root, 0, files);
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

const std::vector<fs::path>& system_font_files() {
  static const std::vector<fs::path> files = font_files_under(fonts::system_font_dirs());
  return files;
}

}  // namespace marblewick_text::scripts
