#pragma once
// The text engine's font database: the embedded fonts, the system's fonts,
// the font packs' and the additional resource folders' fonts, the generic
// family choices, the fallback family list and the caches of face listings,
// PostScript resolutions and coverage. One per text engine; it has no lock
// of its own (the engine's mutex guards it).

#include "libs/doc/text/char_style.hpp"
#include "libs/text/fonts/blob.hpp"
#include "libs/text/fonts/collection.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace marblewick_text::fonts {

// Moves whenever the shared database's fonts change; font lists cached
// elsewhere compare it.
extern std::atomic<std::uint64_t> SHARED_GENERATION;
// Moves whenever any database registers or replaces fonts.
extern std::atomic<std::uint64_t> GENERATION;

// One face of a family as listed.
struct FaceInfo {
  std::string family;
  std::string style;
  std::optional<std::string> postscript_name;
  float weight = 400.0f;
  bool italic = false;
  std::vector<VariationAxis> axes;

  friend bool operator==(const FaceInfo&, const FaceInfo&) = default;
};

// What a PostScript name resolves to.
struct ResolvedFont {
  std::string family;
  std::uint16_t weight = 400;
  bool italic = false;
  bool exact = false;  // a face of the database carries the name

  friend bool operator==(const ResolvedFont&, const ResolvedFont&) = default;
};

// Whether a family covers Arabic (U+0627, U+0628, U+0645) and basic Latin
// (A, a, e).
struct FamilyScripts {
  bool arabic = false;
  bool latin = false;

  friend bool operator==(const FamilyScripts&, const FamilyScripts&) = default;
};

// The first (text, language tag) pair with a non-English tag whose text is
// not blank and differs from `family`.
std::optional<std::string> localized_name(
    std::string_view family,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& names);

// The family, weight and italic flag read from a PostScript name alone
// ("Helvetica-BoldOblique"); `exact` is false.
ResolvedFont guess_from_postscript(std::string_view postscript_name);

// Loaded file data by source path, so faces of system files are read once.
class SourceCache;

class FontDb {
 public:
  // The embedded fonts only; protection on, not shared. Cannot fail.
  static FontDb new_();
  FontDb(FontDb&&) noexcept;
  FontDb& operator=(FontDb&&) noexcept;
  ~FontDb();

  // Adds the system's fonts once; later calls do nothing.
  void load_system_fonts();
  // Re-derives the generic families and the fallback family list.
  void refresh_generics();
  // Validates and registers one font file; the sorted family names it added.
  std::vector<std::string> register_blob(FontBlob blob,
                                         std::optional<std::string> forced_family);
  // Replaces the fonts of the additional resource folders.
  std::vector<std::string> replace_additional_font_data(
      std::vector<std::vector<std::uint8_t>> buffers);

  // Listings.
  std::vector<std::string> families() const;
  std::vector<FaceInfo> faces(std::string_view family);
  std::map<std::string, FamilyScripts> family_scripts();
  std::map<std::string, std::string> localized_family_names();

  // Coverage (compiled in from the fonts library's integration): the
  // sorted characters of the family's face nearest the weight and slant;
  // whether the style's font shows every character of `text`; the first
  // family that shows it (the current family, the Arabic or Latin table,
  // the built-in Japanese families, then every family).
  std::vector<char32_t> charmap(std::string_view family, std::uint16_t weight, bool italic);
  bool zv_covers(const marblewick_doc::text::CharStyle& style, std::string_view text);
  std::optional<std::string> zv_script_family(const marblewick_doc::text::CharStyle& style,
                                              std::string_view text, bool arabic,
                                              std::string_view current_family);

  // Face selection and PostScript names.
  std::optional<FaceInfo> named_face(std::string_view family, std::string_view style);
  void select_named_face(marblewick_doc::text::CharStyle& style);
  ResolvedFont resolve_postscript(std::string_view postscript_name);

  const FontCollection& collection() const { return *collection_; }
  const std::vector<std::string>& fallback_families() const { return fallback_families_; }

  bool system_fonts_loaded = false;
  bool missing_glyph_protection = true;
  bool shared = false;

 private:
  FontDb();

  std::unique_ptr<FontCollection> collection_;
  std::unique_ptr<SourceCache> source_cache_;
  std::vector<std::string> fallback_families_;
  std::unique_ptr<FontCollection> base_collection_;
  // Coverage test results by resolved style; at most 128 entries.
  // Keyed by family, style name, weight, italic flag and PostScript name.
  std::map<std::tuple<std::string, std::string, std::uint16_t, bool, std::optional<std::string>>,
           std::vector<char32_t>>
      charmap_cache_;
  std::unordered_map<std::string, std::optional<ResolvedFont>> postscript_cache_;
  std::unordered_map<std::string, std::vector<FaceInfo>> face_cache_;
  std::map<std::pair<std::string, std::uint32_t>, std::string> face_families_;
};

}  // namespace marblewick_text::fonts
