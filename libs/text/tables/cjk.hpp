#pragma once
// CJK font choice: the order in which the four CJK scripts are preferred for
// a language tag, the CJK class of a character, the font files that serve
// each script (with the family that selects the face in a collection), and
// the user's language, found once per process.
//
// On Linux the script files are the Noto Sans CJK collection (one family
// per script) and the last resort is DejaVu Sans, then Noto Sans; the
// paths are returned whether or not the files exist, and callers skip the
// missing ones.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_text::cjk {

// Fixed values: tables elsewhere are indexed by them.
enum class CjkScript : std::uint8_t {
  Japanese = 0,
  SimplifiedChinese = 1,
  TraditionalChinese = 2,
  Korean = 3,
};

// Each script once, the most preferred first.
using ScriptOrder = std::array<CjkScript, 4>;

enum class CjkClass : std::uint8_t { Han = 0, Kana = 1, Hangul = 2, Bopomofo = 3 };

struct FontFile {
  std::filesystem::path path;
  std::string family;  // selects the face in a collection; empty: face 0

  friend bool operator==(const FontFile&, const FontFile&) = default;
};

// The script order for a language tag ("zh_TW.UTF-8", "ja", "ko-KR");
// an absent tag reads as empty.
ScriptOrder script_order(std::optional<std::string_view> locale);

std::optional<CjkClass> classify(char32_t c);

// The script a class stands for: Han takes the first script of the order.
CjkScript script_of_class(CjkClass cls, const ScriptOrder& order);

// The candidate files of a script; a new list on every call.
std::vector<FontFile> font_files(CjkScript script);
const std::vector<FontFile>& last_resort_files();

// The PingFang collection where macOS keeps it: the system font folder,
// then the downloadable font assets under `asset_roots` (512 entries per
// root, 4096 per font asset folder). None on systems without it.
std::optional<std::filesystem::path> mac_pingfang();
std::optional<std::filesystem::path> find_pingfang(
    const std::filesystem::path& system_file,
    std::span<const std::filesystem::path> asset_roots);

// The index of the face of a collection whose typographic family (name ID
// 16) or family (name ID 1) is exactly `family`; 0 when it is not found,
// for a single font and for an empty family. At most 256 faces and 8192
// decoded name records.
std::uint32_t face_index_for_family(std::span<const std::uint8_t> data, std::string_view family);

// The user's language, found once per process by detect_locale.
const std::optional<std::string>& ui_locale();

// MARBLEWICK_LOCALE as it stands; else the first member of LANGUAGE (the
// system's list of preferred languages); else LC_ALL, LC_MESSAGES, LANG and
// LANGUAGE, each cut before its first ":". A value counts when it is valid
// UTF-8 and, trimmed, is not empty, "C", "POSIX" or "C.…".
std::optional<std::string> detect_locale();

// The environment reader of detect_locale: the trimmed value, or none.
std::optional<std::string> locale_env(const char* name);

// The first entry of "AppleLanguages" in a binary property list
// ("bplist00"); none for anything damaged or unexpected.
std::optional<std::string> bplist_first_language(std::span<const std::uint8_t> data);

}  // namespace marblewick_text::cjk
