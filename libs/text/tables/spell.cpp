#include "libs/text/tables/spell.hpp"

#include "libs/base/utf8.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>

namespace marblewick_text::spell {

extern const std::size_t kEnglishWordsGzSize;
extern const std::uint8_t kEnglishWordsGz[];

namespace {

using marblewick_base::next_code_point_lossy;

bool is_letter(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool is_numeric(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0; }
bool is_upper(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
bool is_word_char(char32_t c) { return is_letter(c) || is_numeric(c); }

std::u32string chars_of(std::string_view s) {
  std::u32string out;
  std::size_t pos = 0;
  while (pos < s.size()) out.push_back(next_code_point_lossy(s, pos));
  return out;
}

icu::UnicodeString unicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string lower(std::string_view s) {
  std::string out;
  unicode(s).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::string upper(std::string_view s) {
  std::string out;
  unicode(s).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

bool has_upper(std::string_view s) {
  for (const char32_t c : chars_of(s)) {
    if (is_upper(c)) return true;
  }
  return false;
}

std::string trim_unicode(std::string_view line) {
  std::u32string c = chars_of(line);
  const auto space = [](char32_t ch) { return u_isUWhiteSpace(static_cast<UChar32>(ch)) != 0; };
  std::size_t a = 0, b = c.size();
  while (a < b && space(c[a])) ++a;
  while (b > a && space(c[b - 1])) --b;
  std::string out;
  for (std::size_t i = a; i < b; ++i) marblewick_base::append_utf8(out, c[i]);
  return out;
}

std::optional<std::uint8_t> tier_header(std::string_view rest) {
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty() || rest.size() > 3) return std::nullopt;
  unsigned v = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (ec != std::errc() || end != rest.data() + rest.size() || v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

// Restricted Damerau-Levenshtein (optimal string alignment), abandoned as
// soon as a whole row exceeds `limit`.
std::optional<std::size_t> osa_distance(const std::u32string& q, const std::u32string& t,
                                        std::size_t limit) {
  const std::size_t m = t.size();
  std::vector<std::size_t> prev2(m + 1), prev(m + 1), cur(m + 1);
  for (std::size_t j = 0; j <= m; ++j) prev[j] = j;
  for (std::size_t i = 1; i <= q.size(); ++i) {
    cur[0] = i;
    std::size_t row_min = cur[0];
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = q[i - 1] == t[j - 1] ? 0 : 1;
      std::size_t v = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      if (i > 1 && j > 1 && q[i - 1] == t[j - 2] && q[i - 2] == t[j - 1]) {
        v = std::min(v, prev2[j - 2] + 1);
      }
      cur[j] = v;
      row_min = std::min(row_min, v);
    }
    if (row_min > limit) return std::nullopt;
    std::swap(prev2, prev);
    std::swap(prev, cur);
  }
  return prev[m];
}

}  // namespace

std::vector<WordSpan> words(std::string_view text) {
  std::vector<WordSpan> out;
  bool inside = false;
  std::size_t start = 0, pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t c = next_code_point_lossy(text, pos);
    if ((c == U'\'' || c == 0x2019) && inside && pos < text.size()) {
      std::size_t peek = pos;
      if (is_letter(next_code_point_lossy(text, peek))) continue;
    }
    if (is_word_char(c)) {
      if (!inside) {
        inside = true;
        start = at;
      }
    } else if (inside) {
      out.emplace_back(start, at);
      inside = false;
    }
  }
  if (inside) out.emplace_back(start, text.size());
  return out;
}

std::string normalize(std::string_view word) {
  std::string out;
  std::size_t pos = 0;
  while (pos < word.size()) {
    const std::size_t at = pos;
    const char32_t c = next_code_point_lossy(word, pos);
    if (c == 0x2018 || c == 0x2019 || c == 0x02BC) {
      out.push_back('\'');
    } else {
      out.append(word.substr(at, pos - at));
    }
  }
  return out;
}

std::string capitalize(std::string_view word) {
  if (word.empty()) return {};
  std::size_t pos = 0;
  next_code_point_lossy(word, pos);
  return upper(word.substr(0, pos)) + std::string(word.substr(pos));
}

std::string gunzip_list(const std::uint8_t* data, std::size_t size) {
  std::string out;
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return out;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  std::vector<char> buffer(32 * 1024);
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = static_cast<uInt>(buffer.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer.data(), buffer.size() - z.avail_out);
    if (rc != Z_OK) break;
  }
  inflateEnd(&z);
  return out;
}

const Dictionary& Dictionary::english() {
  static const Dictionary d = from_list(gunzip_list(kEnglishWordsGz, kEnglishWordsGzSize));
  return d;
}

Dictionary Dictionary::from_list(std::string_view list) {
  Dictionary d;
  if (!marblewick_base::is_utf8(list)) return d;
  std::uint8_t tier = 50;
  std::vector<std::string> key_order;
  std::size_t begin = 0;
  while (begin < list.size()) {
    std::size_t end = list.find('\n', begin);
    if (end == std::string_view::npos) end = list.size();
    std::string_view raw = list.substr(begin, end - begin);
    begin = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string line = trim_unicode(raw);
    if (line.empty()) continue;
    if (line.front() == '#') {
      if (const auto t = tier_header(std::string_view(line).substr(1))) tier = *t;
      continue;
    }
    if (!d.words_.emplace(line, tier).second) continue;
    std::string key = lower(line);
    auto [it, added] = d.forms_.try_emplace(key);
    if (added) key_order.push_back(key);
    it->second.push_back(line);
  }
  for (const auto& key : key_order) {
    Entry e{key, chars_of(key), 255};
    for (const auto& s : d.forms_[key]) e.tier = std::min(e.tier, d.words_[s]);
    if (d.by_length_.size() <= e.chars.size()) d.by_length_.resize(e.chars.size() + 1);
    d.by_length_[e.chars.size()].push_back(std::move(e));
  }
  for (auto& bucket : d.by_length_) {
    std::sort(bucket.begin(), bucket.end(), [](const Entry& a, const Entry& b) {
      return std::tie(a.key, a.chars, a.tier) < std::tie(b.key, b.chars, b.tier);
    });
  }
  return d;
}

bool Dictionary::check(std::string_view word, const AcceptedWords& accepted) const {
  std::string w = normalize(word);
  if (w.size() > 2 && w.ends_with("'s")) w.resize(w.size() - 2);
  const auto first = w.find_first_not_of('\'');
  if (first == std::string::npos) return true;
  w = w.substr(first, w.find_last_not_of('\'') - first + 1);
  const std::u32string c = chars_of(w);
  if (std::any_of(c.begin(), c.end(), is_numeric)) return true;
  if (std::none_of(c.begin(), c.end(), is_letter)) return true;
  const std::string low = lower(w);
  if (accepted.contains(low) || words_.contains(w)) return true;
  const auto form = forms_.find(low);
  if (form == forms_.end()) return false;
  if (std::all_of(c.begin(), c.end(), [](char32_t ch) { return !is_letter(ch) || is_upper(ch); })) {
    return true;
  }
  const bool capitalised =
      is_upper(c.front()) && std::none_of(c.begin() + 1, c.end(), is_upper);
  if (!capitalised) return false;
  for (const auto& s : form->second) {
    if (!has_upper(s) || capitalize(s) == w) return true;
  }
  return false;
}

std::vector<std::string> Dictionary::suggest(std::string_view word, std::size_t limit) const {
  std::vector<std::string> out;
  if (limit == 0) return out;
  const std::string normalized = normalize(word);
  const std::u32string q = chars_of(lower(normalized));
  const std::size_t n = q.size();
  const std::size_t d = n < 5 ? 1 : 2;
  std::u32string q_sorted = q;
  std::sort(q_sorted.begin(), q_sorted.end());
  struct Candidate {
    std::size_t distance;
    bool letters_differ;
    std::uint8_t tier;
    const std::string* key;
  };
  std::vector<Candidate> found;
  for (std::size_t len = n > d ? n - d : 0; len <= n + d && len < by_length_.size(); ++len) {
    for (const Entry& e : by_length_[len]) {
      const auto dist = osa_distance(q, e.chars, d);
      if (!dist || *dist > d) continue;
      std::u32string sorted = e.chars;
      std::sort(sorted.begin(), sorted.end());
      found.push_back({*dist, sorted != q_sorted, e.tier, &e.key});
    }
  }
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.distance, a.letters_differ, a.tier, *a.key) <
           std::tie(b.distance, b.letters_differ, b.tier, *b.key);
  });
  const std::u32string nc = chars_of(normalized);
  std::size_t letters = 0;
  bool all_upper = true;
  for (const char32_t ch : nc) {
    if (!is_letter(ch)) continue;
    ++letters;
    all_upper &= is_upper(ch);
  }
  const bool all_caps = all_upper && letters >= 2;
  const bool first_cap = !all_caps && !nc.empty() && is_upper(nc.front());
  for (const Candidate& cand : found) {
    std::vector<std::string> spellings = forms_.at(*cand.key);
    std::stable_sort(spellings.begin(), spellings.end(),
                     [](const std::string& a, const std::string& b) {
                       return !has_upper(a) && has_upper(b);
                     });
    for (const auto& s : spellings) {
      std::string suggestion = all_caps ? upper(s) : first_cap ? capitalize(s) : s;
      if (suggestion == normalized ||
          std::find(out.begin(), out.end(), suggestion) != out.end()) {
        continue;
      }
      out.push_back(std::move(suggestion));
    }
    if (out.size() >= limit) break;
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::vector<Misspelling> Dictionary::misspellings(std::string_view text,
                                                  const AcceptedWords& accepted) const {
  std::vector<Misspelling> out;
  for (const auto& [start, end] : words(text)) {
    const std::string_view slice = text.substr(start, end - start);
    if (!check(slice, accepted)) out.push_back({std::string(slice), start, end});
  }
  return out;
}

}  // namespace marblewick_text::spell
