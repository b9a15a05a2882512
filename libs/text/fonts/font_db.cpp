#include "libs/text/fonts/font_db.hpp"

#include "libs/base/files/read_whole.hpp"
#include "libs/base/num_cast.hpp"
#include "libs/text/fonts/embedded.hpp"
#include "libs/text/fonts/face.hpp"
#include "libs/text/fonts/languages.hpp"
#include "libs/text/fonts/font_data.hpp"
#include "libs/text/fonts/source_cache.hpp"
#include "libs/text/fonts/system_fonts.hpp"
#include "libs/text/tables/font_files.hpp"
#include "libs/text/tables/bytes.hpp"
#include "libs/text/tables/cjk.hpp"
#include "libs/text/tables/fallback.hpp"
#include "libs/text/tables/served.hpp"
#include "libs/text/tables/sfnt.hpp"
#include "libs/base/utf8.hpp"
#include "zelvo/zelvo-startup/startup.hpp"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace marblewick_text::fonts {

std::atomic<std::uint64_t> SHARED_GENERATION{0};
std::atomic<std::uint64_t> GENERATION{0};

namespace {

std::string unicode_lower(std::string_view s) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string without_spaces(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

// Names beginning with a dot last; the others by their lower-case forms.
void sort_family_names(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const bool da = !a.empty() && a.front() == '.', db = !b.empty() && b.front() == '.';
    if (da != db) return db;
    return unicode_lower(a) < unicode_lower(b);
  });
}

std::uint16_t weight_u16(float w) { return marblewick_base::saturating_round<std::uint16_t>(w); }

std::string weight_style(float weight, bool italic) {
  const std::int64_t w = marblewick_base::saturating_round<std::int32_t>(weight);
  const char* name = w <= 150   ? "Thin"
                     : w <= 250 ? "ExtraLight"
                     : w <= 350 ? "Light"
                     : w <= 450 ? "Regular"
                     : w <= 550 ? "Medium"
                     : w <= 650 ? "SemiBold"
                     : w <= 750 ? "Bold"
                     : w <= 850 ? "ExtraBold"
                                : "Black";
  if (!italic) return name;
  if (std::string_view(name) == "Regular") return "Italic";
  return fmt::format("{} Italic", name);
}

// The English record of a name ID, else the first; none when absent or empty.
std::optional<std::string> name_of(const BeBytes& data, std::uint32_t face_index,
                                   std::uint16_t id) {
  const auto offset = sfnt::face_offset(data, face_index);
  const auto tables = offset ? sfnt::table_directory(data, *offset) : std::nullopt;
  const auto name = tables ? sfnt::find_table(*tables, tag("name")) : std::nullopt;
  if (!name) return std::nullopt;
  const auto records = sfnt::name_records(data, *name);
  const sfnt::NameRecord* chosen = nullptr;
  for (const auto& r : records) {
    if (r.name_id != id) continue;
    if (!chosen) chosen = &r;
    if (sfnt::is_english(r)) {
      chosen = &r;
      break;
    }
  }
  if (!chosen) return std::nullopt;
  std::string text = sfnt::decode_name(data, *chosen);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

FontDb::FontDb()
    : collection_(std::make_unique<FontCollection>()),
      source_cache_(std::make_unique<SourceCache>()) {}
FontDb::FontDb(FontDb&&) noexcept = default;
FontDb& FontDb::operator=(FontDb&&) noexcept = default;
FontDb::~FontDb() = default;

FontDb FontDb::new_() {
  FontDb db;
  for (auto& font : embedded_fonts()) {
    db.register_blob(std::move(font.blob),
                     font.forced_family ? std::optional<std::string>(*font.forced_family)
                                        : std::nullopt);
  }
  db.refresh_generics();
  return db;
}

std::vector<std::string> FontDb::register_blob(FontBlob blob,
                                               std::optional<std::string> forced_family) {
  auto admitted = sanitize_font_blob(std::move(blob));
  if (!admitted) return {};
  const std::optional<std::string_view> forced =
      forced_family ? std::optional<std::string_view>(*forced_family) : std::nullopt;
  if (base_collection_) base_collection_->register_blob(*admitted, forced);
  std::vector<std::string> names;
  for (const FamilyId id : collection_->register_blob(*admitted, forced)) {
    const std::string& name = collection_->family_name(id);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  sort_family_names(names);
  postscript_cache_.clear();
  face_cache_.clear();
  refresh_generics();
  GENERATION.fetch_add(1);
  if (shared) SHARED_GENERATION.fetch_add(1);
  return names;
}

std::vector<std::string> FontDb::replace_additional_font_data(
    std::vector<std::vector<std::uint8_t>> buffers) {
  std::vector<FontBlob> admitted;
  for (auto& b : buffers) {
    if (auto blob = sanitize_font_blob(FontBlob::make(std::move(b)))) admitted.push_back(*blob);
  }
  if (!base_collection_) {
    if (admitted.empty()) return {};
    base_collection_ = std::make_unique<FontCollection>(*collection_);
  }
  std::unique_ptr<FontCollection> base = std::move(base_collection_);
  auto fresh = std::make_unique<FontCollection>(*base);
  std::vector<std::string> names;
  if (!admitted.empty()) {
    for (const auto& blob : admitted) {
      for (const FamilyId id : fresh->register_blob(blob, std::nullopt)) {
        names.push_back(fresh->family_name(id));
      }
    }
    sort_family_names(names);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    base_collection_ = std::move(base);
  }
  collection_ = std::move(fresh);
  source_cache_ = std::make_unique<SourceCache>();
  postscript_cache_.clear();
  face_cache_.clear();
  face_families_.clear();
  refresh_generics();
  GENERATION.fetch_add(1);
  if (shared) SHARED_GENERATION.fetch_add(1);
  return names;
}

void FontDb::refresh_generics() {
  charmap_cache_.clear();
  if (const auto inter = collection_->find_family("Inter")) {
    for (const Generic g : {Generic::SansSerif, Generic::Serif, Generic::SystemUi, Generic::UiSansSerif}) {
      if (collection_->generic(g).empty()) collection_->set_generic(g, {*inter});
    }
  }
  if (const auto mono = collection_->find_family("JetBrains Mono")) {
    for (const Generic g : {Generic::Monospace, Generic::UiMonospace}) {
      if (collection_->generic(g).empty()) collection_->set_generic(g, {*mono});
    }
  }
  std::vector<std::string> list;
  for (const auto name : fallback_candidates(cjk::script_order(cjk::ui_locale()))) {
    if (collection_->find_family(name)) list.emplace_back(name);
  }
  for (const auto& name : served::script_fallback_families()) {
    if (collection_->find_family(name) && std::find(list.begin(), list.end(), name) == list.end()) {
      list.push_back(name);
    }
  }
  fallback_families_ = std::move(list);
}

void FontDb::load_system_fonts() {
  if (system_fonts_loaded) return;
  system_fonts_loaded = true;
  using zelvo_startup::Task;
  zelvo_startup::begin(Task::Fonts, false, 0);
  std::vector<std::filesystem::path> paths;
  for (const auto& dir : system_font_dirs()) collect_font_files(dir, 0, paths);
  const std::filesystem::path private_frameworks = "/System/Library/PrivateFrameworks";
  for (auto& p : fontconfig_files()) {
    const auto [mismatch, end] = std::mismatch(private_frameworks.begin(), private_frameworks.end(),
                                               p.begin(), p.end());
    if (mismatch != private_frameworks.end()) paths.push_back(std::move(p));
  }
  if (auto pingfang = cjk::mac_pingfang()) paths.push_back(std::move(*pingfang));
  for (auto& p : font_pack_paths()) paths.push_back(std::move(p));

  std::vector<std::filesystem::path> kept;
  std::set<std::filesystem::path> seen;
  for (auto& p : paths) {
    zelvo_startup::checkpoint_for(Task::Fonts);
    if (font_scan_stop_requested()) break;
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(p, ec);
    if (ec) canonical = p;
    if (seen.insert(canonical).second) kept.push_back(std::move(p));
  }
  zelvo_startup::begin(Task::Fonts, true, kept.size());
  for (const auto& p : kept) {
    zelvo_startup::checkpoint_for(Task::Fonts);
    if (font_scan_stop_requested()) break;
    // set_name and advance bound the text to 256 bytes.
    const std::string name =
        marblewick_base::to_valid_utf8(p.has_filename() ? p.filename().native() : std::string());
    zelvo_startup::set_name(Task::Fonts, name);
    collection_->register_file(p);
    if (base_collection_) base_collection_->register_file(p);
    zelvo_startup::advance(Task::Fonts, name);
  }
  zelvo_startup::finish(Task::Fonts);
  postscript_cache_.clear();
  face_cache_.clear();
  refresh_generics();
}

std::vector<std::string> FontDb::families() const {
  std::vector<std::string> names;
  for (const FamilyId id : collection_->family_ids()) {
    const std::string& name = collection_->family_name(id);
    if (!name.empty() && name.front() == '.') continue;
    names.push_back(name);
  }
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return unicode_lower(a) < unicode_lower(b);
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<FaceInfo> FontDb::faces(std::string_view family) {
  if (const auto it = face_cache_.find(std::string(family)); it != face_cache_.end()) {
    return it->second;
  }
  const auto id = collection_->find_family(family);
  if (!id) return {};
  std::vector<FaceInfo> out;
  for (const CollectionFace& face : collection_->faces(*id)) {
    const FontBlob blob = source_cache_->load(face.source);
    const BeBytes data(blob.bytes());
    FaceInfo info;
    info.family = collection_->family_name(*id);
    auto style = name_of(data, face.index, 17);
    if (!style) style = name_of(data, face.index, 2);
    info.style = style ? *style : weight_style(face.weight, face.italic);
    info.postscript_name = name_of(data, face.index, 6);
    info.weight = face.weight;
    info.italic = face.italic;
    info.axes = face.axes;
    out.push_back(std::move(info));
  }
  face_cache_[std::string(family)] = out;
  return out;
}

std::map<std::string, FamilyScripts> FontDb::family_scripts() {
  std::map<std::string, FamilyScripts> out;
  for (const auto& family : families()) {
    const auto id = collection_->find_family(family);
    if (!id || collection_->faces(*id).empty()) continue;
    const CollectionFace& first = collection_->faces(*id).front();
    const auto face = Face::open({source_cache_->load(first.source), first.index});
    if (!face) continue;
    const auto maps = [&](std::initializer_list<char32_t> cs) {
      return std::all_of(cs.begin(), cs.end(), [&](char32_t c) { return face->glyph_of(c).has_value(); });
    };
    out[family] = {maps({0x0627, 0x0628, 0x0645}), maps({U'A', U'a', U'e'})};
  }
  return out;
}

std::map<std::string, std::string> FontDb::localized_family_names() {
  std::map<std::string, std::string> out;
  for (const auto& family : families()) {
    const auto id = collection_->find_family(family);
    if (!id || collection_->faces(*id).empty()) continue;
    const CollectionFace& first = collection_->faces(*id).front();
    const FontBlob blob = source_cache_->load(first.source);
    const BeBytes data(blob.bytes());
    const auto offset = sfnt::face_offset(data, first.index);
    const auto tables = offset ? sfnt::table_directory(data, *offset) : std::nullopt;
    const auto name = tables ? sfnt::find_table(*tables, tag("name")) : std::nullopt;
    if (!name) continue;
    const auto records = sfnt::name_records(data, *name);
    std::vector<std::pair<std::string, std::optional<std::string>>> pairs;
    for (const std::uint16_t wanted : {16, 1}) {
      for (const auto& r : records) {
        if (r.name_id == wanted) pairs.emplace_back(sfnt::decode_name(data, r), record_language(data, *name, r));
      }
      if (!pairs.empty()) break;
    }
    if (auto chosen = localized_name(family, pairs)) out[family] = std::move(*chosen);
  }
  return out;
}

std::optional<std::string> localized_name(
    std::string_view family,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& names) {
  for (const auto& [text, tag] : names) {
    if (!tag || tag->empty()) continue;
    const std::string primary = tag->substr(0, tag->find_first_of("-_"));
    if (ascii_iequal(primary, "en")) continue;
    if (text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) continue;
    if (text == family) continue;
    return text;
  }
  return std::nullopt;
}

std::optional<FaceInfo> FontDb::named_face(std::string_view family, std::string_view style) {
  for (auto& f : faces(family)) {
    if (ascii_iequal(f.style, style)) return f;
  }
  return std::nullopt;
}

void FontDb::select_named_face(marblewick_doc::text::CharStyle& style) {
  const auto list = faces(style.font_family);
  if (list.empty()) return;
  std::optional<std::uint32_t> index;
  if (style.postscript_name) {
    for (std::uint32_t i = 0; i < list.size(); ++i) {
      if (list[i].postscript_name == style.postscript_name) {
        index = i;
        break;
      }
    }
  }
  if (!index && !style.font_style.empty()) {
    for (std::uint32_t i = 0; i < list.size(); ++i) {
      if (ascii_iequal(list[i].style, style.font_style) &&
          weight_u16(list[i].weight) == style.weight && list[i].italic == style.italic) {
        index = i;
        break;
      }
    }
  }
  if (!index) return;
  const auto key = std::pair{style.font_family, *index};
  auto known = face_families_.find(key);
  if (known == face_families_.end()) {
    const auto id = collection_->find_family(style.font_family);
    if (!id || *index >= collection_->faces(*id).size()) return;
    const CollectionFace& face = collection_->faces(*id)[*index];
    FontBlob data = source_cache_->load(face.source);
    if (data.size() == 0) return;
    auto alone = isolated_face(std::move(data), face.index);
    if (!alone) return;
    const std::string synthetic = fmt::format(".MarbleWick-face-{}-{}", *id, *index);
    collection_->register_blob(*alone, synthetic);
    known = face_families_.emplace(key, synthetic).first;
  }
  style.font_family = known->second;
  style.weight = weight_u16(list[*index].weight);
  style.italic = list[*index].italic;
}

ResolvedFont FontDb::resolve_postscript(std::string_view postscript_name) {
  const std::string requested(postscript_name);
  if (const auto it = postscript_cache_.find(requested); it != postscript_cache_.end() && it->second) {
    return *it->second;
  }
  const ResolvedFont guess = guess_from_postscript(postscript_name);
  std::string key = guess.family.substr(0, guess.family.find(' '));
  key = unicode_lower(key);
  const std::vector<std::string> listed = families();
  std::vector<std::string> order = listed;
  std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
    const auto starts = [&](const std::string& n) { return without_spaces(unicode_lower(n)).starts_with(key); };
    return starts(a) && !starts(b);
  });
  std::optional<ResolvedFont> result;
  for (const auto& family : order) {
    for (const auto& face : faces(family)) {
      if (!face.postscript_name) continue;
      ResolvedFont r{face.family, weight_u16(face.weight), face.italic, true};
      postscript_cache_[*face.postscript_name] = r;
      if (*face.postscript_name == requested) {
        result = r;
        break;
      }
    }
    if (result) break;
  }
  if (!result) {
    ResolvedFont r = guess;
    r.exact = false;
    if (!collection_->find_family(guess.family)) {
      const std::string bare = without_spaces(guess.family);
      for (const auto& f : listed) {
        if (ascii_iequal(without_spaces(f), bare)) {
          r.family = f;
          break;
        }
      }
    }
    result = r;
  }
  postscript_cache_[requested] = *result;
  return *result;
}

}  // namespace marblewick_text::fonts
