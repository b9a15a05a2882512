#include "libs/text/tables/cjk.hpp"

#include "libs/base/utf8.hpp"
#include "libs/text/tables/sfnt.hpp"

#include <cstdlib>
#include <set>
#include <system_error>
#include <utility>

namespace marblewick_text::cjk {

namespace {

namespace fs = std::filesystem;

constexpr char kNotoCjk[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct Range {
  char32_t lo, hi;
};

template <std::size_t N>
bool in(const Range (&ranges)[N], char32_t c) {
  for (const Range& r : ranges) {
    if (c >= r.lo && c <= r.hi) return true;
  }
  return false;
}

constexpr Range kHangul[] = {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F},
                             {0xAC00, 0xD7AF}, {0xD7B0, 0xD7FF}, {0xFFA0, 0xFFDC}};
constexpr Range kKana[] = {{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0xFF65, 0xFF9F},
                           {0x1B000, 0x1B16F}};
constexpr Range kBopomofo[] = {{0x3100, 0x312F}, {0x31A0, 0x31BF}};
constexpr Range kHan[] = {{0x2E80, 0x2FDF},   {0x3000, 0x303F}, {0x3190, 0x319F},
                          {0x31C0, 0x31EF},   {0x3200, 0x33FF}, {0x3400, 0x4DBF},
                          {0x4E00, 0x9FFF},   {0xF900, 0xFAFF}, {0xFE30, 0xFE4F},
                          {0xFF00, 0xFF64},   {0xFFE0, 0xFFEF}, {0x20000, 0x3FFFF}};

bool regular_file_at(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::string trim(std::string_view s) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string first_member(std::string value) {
  const auto colon = value.find(':');
  if (colon != std::string::npos) value.resize(colon);
  return value;
}

}  // namespace

ScriptOrder script_order(std::optional<std::string_view> locale) {
  using enum CjkScript;
  std::string tag(locale.value_or(""));
  const auto cut = tag.find_first_of("@.");
  if (cut != std::string::npos) tag.resize(cut);
  for (char& c : tag) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = '-';
  }
  std::vector<std::string_view> pieces;
  std::string_view rest(tag);
  for (;;) {
    const auto dash = rest.find('-');
    pieces.push_back(rest.substr(0, dash));
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }
  const std::string_view language = pieces.front();
  bool traditional = false, simplified = false;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const auto p = pieces[i];
    traditional |= p == "tw" || p == "hk" || p == "mo" || p == "hant";
    simplified |= p == "cn" || p == "sg" || p == "hans";
  }
  constexpr ScriptOrder kSimplified = {SimplifiedChinese, TraditionalChinese, Japanese, Korean};
  constexpr ScriptOrder kTraditional = {TraditionalChinese, SimplifiedChinese, Japanese, Korean};
  if (language == "ja") return {Japanese, SimplifiedChinese, TraditionalChinese, Korean};
  if (language == "ko") return {Korean, TraditionalChinese, SimplifiedChinese, Japanese};
  if (language == "zh") return traditional && !simplified ? kTraditional : kSimplified;
  if (language == "yue") return simplified ? kSimplified : kTraditional;
  return kSimplified;
}

std::optional<CjkClass> classify(char32_t c) {
  if (in(kHangul, c)) return CjkClass::Hangul;
  if (in(kKana, c)) return CjkClass::Kana;
  if (in(kBopomofo, c)) return CjkClass::Bopomofo;
  if (in(kHan, c)) return CjkClass::Han;
  return std::nullopt;
}

CjkScript script_of_class(CjkClass cls, const ScriptOrder& order) {
  switch (cls) {
    case CjkClass::Kana: return CjkScript::Japanese;
    case CjkClass::Hangul: return CjkScript::Korean;
    case CjkClass::Bopomofo: return CjkScript::TraditionalChinese;
    case CjkClass::Han: break;
  }
  return order[0];
}

std::vector<FontFile> font_files(CjkScript script) {
  std::vector<FontFile> files;
  const bool chinese =
      script == CjkScript::SimplifiedChinese || script == CjkScript::TraditionalChinese;
  if (chinese) {
    if (auto pingfang = mac_pingfang()) {
      files.push_back({std::move(*pingfang), script == CjkScript::SimplifiedChinese
                                                 ? "PingFang SC"
                                                 : "PingFang TC"});
    }
  }
  switch (script) {
    case CjkScript::Japanese: files.push_back({kNotoCjk, "Noto Sans CJK JP"}); break;
    case CjkScript::SimplifiedChinese: files.push_back({kNotoCjk, "Noto Sans CJK SC"}); break;
    case CjkScript::TraditionalChinese: files.push_back({kNotoCjk, "Noto Sans CJK TC"}); break;
    case CjkScript::Korean: files.push_back({kNotoCjk, "Noto Sans CJK KR"}); break;
  }
  return files;
}

const std::vector<FontFile>& last_resort_files() {
  static const std::vector<FontFile> files = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ""},
      {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", ""},
  };
  return files;
}

std::optional<fs::path> mac_pingfang() {
  static const fs::path roots[] = {"/System/Library/AssetsV2",
                                   "/System/Library/AssetsV2/PreinstalledAssetsV2/InstallWithOs"};
  return find_pingfang("/System/Library/Fonts/PingFang.ttc", roots);
}

std::optional<fs::path> find_pingfang(const fs::path& system_file,
                                      std::span<const fs::path> asset_roots) {
  if (regular_file_at(system_file)) return system_file;
  for (const fs::path& root : asset_roots) {
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) continue;
    std::size_t taken = 0;
    for (const fs::directory_iterator end; it != end && taken < 512; it.increment(ec)) {
      if (ec) break;
      ++taken;
      const std::string name = marblewick_base::to_valid_utf8(it->path().filename().native());
      if (!name.starts_with("com_apple_MobileAsset_Font")) continue;
      std::error_code sub_ec;
      fs::directory_iterator sub(root / it->path().filename(), sub_ec);
      if (sub_ec) continue;
      std::size_t sub_taken = 0;
      for (; sub != end && sub_taken < 4096; sub.increment(sub_ec)) {
        if (sub_ec) break;
        ++sub_taken;
        const fs::path candidate = sub->path() / "AssetData/PingFang.ttc";
        if (regular_file_at(candidate)) return candidate;
      }
    }
  }
  return std::nullopt;
}

std::uint32_t face_index_for_family(std::span<const std::uint8_t> bytes, std::string_view family) {
  if (family.empty() || bytes.size() < 12) return 0;
  const BeBytes data(bytes);
  if (sfnt::file_kind(data) != sfnt::FileKind::Collection) return 0;
  const std::uint32_t count = std::min<std::uint32_t>(sfnt::collection_face_count(data), 256);
  std::set<std::uint32_t> seen_faces;
  std::set<std::pair<std::uint32_t, std::uint32_t>> seen_names;
  std::uint32_t decoded = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto offset = sfnt::face_offset(data, i);
    const auto tables = offset ? sfnt::table_directory(data, *offset) : std::nullopt;
    if (!tables) return 0;
    if (!seen_faces.insert(*offset).second) continue;
    const auto name = sfnt::find_table(*tables, tag("name"));
    if (!name) continue;
    if (!seen_names.insert({name->offset, name->length}).second) continue;
    const auto records = sfnt::name_records(data, *name);
    for (const std::uint16_t id : {16, 1}) {
      for (const auto& r : records) {
        if (r.name_id != id) continue;
        if (decoded == 8192) return 0;
        ++decoded;
        if (sfnt::decode_name(data, r) == family) return i;
      }
    }
  }
  return 0;
}

std::optional<std::string> locale_env(const char* name) {
  const char* raw = std::getenv(name);
  if (!raw || !marblewick_base::is_utf8(raw)) return std::nullopt;
  std::string value = trim(raw);
  if (value.empty() || value == "C" || value == "POSIX" || value.starts_with("C.")) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> detect_locale() {
  if (auto v = locale_env("MARBLEWICK_LOCALE")) return v;
  // The system's list of preferred languages.
  if (auto v = locale_env("LANGUAGE")) {
    if (auto first = first_member(std::move(*v)); !first.empty()) return first;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
    if (auto v = locale_env(name)) {
      if (auto first = first_member(std::move(*v)); !first.empty()) return first;
    }
  }
  return std::nullopt;
}

const std::optional<std::string>& ui_locale() {
  static const std::optional<std::string> locale = detect_locale();
  return locale;
}

}  // namespace marblewick_text::cjk
