// The font database's coverage test and script family choice, compiled into
// the text engine.

#include "libs/base/num_cast.hpp"
#include "libs/base/utf8.hpp"
#include "libs/text/fonts/face.hpp"
#include "libs/text/fonts/font_db.hpp"
#include "libs/text/fonts/source_cache.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace zelvo_fonts::fallback {

// A candidate family is accepted when it is not empty and the database's
// coverage test accepts its default face for the text.
bool choose_family(marblewick_text::fonts::FontDb& db,
                   const marblewick_doc::text::CharStyle& style, std::string_view text,
                   std::string_view candidate) {
  if (candidate.empty()) return false;
  marblewick_doc::text::CharStyle copy = style;
  copy.font_family = std::string(candidate);
  copy.font_style.clear();
  copy.postscript_name.reset();
  return db.zv_covers(copy, text);
}

}  // namespace zelvo_fonts::fallback

namespace marblewick_text::fonts {

namespace {

using namespace std::string_view_literals;

constexpr std::size_t kMaxCoverageEntries = 128;

constexpr std::array kLatin = {"Inter"sv, "Noto Sans"sv, "Arial"sv, "DejaVu Sans"sv};
constexpr std::array kArabic = {"Noto Naskh Arabic"sv, "Noto Sans Arabic"sv, "Amiri"sv,
                                "IBM Plex Sans Arabic"sv, "Scheherazade New"sv, "Geeza Pro"sv,
                                "Tahoma"sv, "Arial"sv, "DejaVu Sans"sv};
// The built-in Japanese families; IPAexMincho stands in for the Mincho face.
constexpr std::array kJapanese = {"IPAexMincho"sv, "BIZ UDPGothic"sv, "BIZ UDMincho"sv};

bool listable(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xFE00 && c <= 0xFE0F) return false;
  if (c != 0x20 && u_isUWhiteSpace(cp)) return false;
  return true;
}

bool always_covered(char32_t c) {
  if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == 0x1680 || c == 0x3000 || u_isUWhiteSpace(static_cast<UChar32>(c))) return true;
  if (c == 0x061C || c == 0xFEFF) return true;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E)) return true;
  if ((c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F)) return true;
  return c >= 0xE0100 && c <= 0xE01EF;
}

}  // namespace

std::vector<char32_t> FontDb::charmap(std::string_view family, std::uint16_t weight, bool italic) {
  const auto id = collection_->find_family(family);
  if (!id) return {};
  const auto faces = collection_->faces(*id);
  if (faces.empty()) return {};
  std::size_t best = 0;
  if (faces.size() > 1) {
    std::uint64_t best_score = UINT64_MAX;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const double diff = std::fabs(static_cast<double>(faces[i].weight) - weight);
      std::uint64_t score = marblewick_base::saturating_cast<std::uint32_t>(diff);
      if (faces[i].italic != italic) score += 10'000;
      if (score < best_score) {
        best_score = score;
        best = i;
      }
    }
  }
  const auto face = Face::open({source_cache_->load(faces[best].source), faces[best].index});
  if (!face) return {};
  std::vector<char32_t> out;
  for (const char32_t c : face->characters()) {
    if (listable(c)) out.push_back(c);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool FontDb::zv_covers(const marblewick_doc::text::CharStyle& style, std::string_view text) {
  marblewick_doc::text::CharStyle copy = style;
  if (copy.font_family.empty()) copy.font_family = "Inter";
  auto key = std::tuple{copy.font_family, copy.font_style, copy.weight, copy.italic,
                        copy.postscript_name};
  auto it = charmap_cache_.find(key);
  if (it == charmap_cache_.end()) {
    marblewick_doc::text::CharStyle pinned = copy;
    select_named_face(pinned);
    auto list = charmap(pinned.font_family, pinned.weight, pinned.italic);
    if (charmap_cache_.size() >= kMaxCoverageEntries) charmap_cache_.clear();
    it = charmap_cache_.emplace(std::move(key), std::move(list)).first;
  }
  const auto& list = it->second;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = marblewick_base::next_code_point_lossy(text, pos);
    if (always_covered(c)) continue;
    if (!std::binary_search(list.begin(), list.end(), c)) return false;
  }
  return true;
}

std::optional<std::string> FontDb::zv_script_family(const marblewick_doc::text::CharStyle& style,
                                                    std::string_view text, bool arabic,
                                                    std::string_view current_family) {
  std::vector<std::string> candidates;
  candidates.emplace_back(current_family);
  if (arabic) {
    candidates.insert(candidates.end(), kArabic.begin(), kArabic.end());
  } else {
    candidates.insert(candidates.end(), kLatin.begin(), kLatin.end());
  }
  candidates.insert(candidates.end(), kJapanese.begin(), kJapanese.end());
  for (auto& f : families()) candidates.push_back(std::move(f));
  for (const auto& c : candidates) {
    if (zelvo_fonts::fallback::choose_family(*this, style, text, c)) return c;
  }
  return std::nullopt;
}

}  // namespace marblewick_text::fonts
