#pragma once
// The English spell checker and the word helpers it rests on. Words are
// byte ranges of UTF-8 text; letters, digits and case follow Unicode's
// properties (Alphabetic, Numeric, Uppercase) and full case mappings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace marblewick_text::spell {

// A word's bytes [first, second).
using WordSpan = std::pair<std::size_t, std::size_t>;

// The words of `text`: runs of letters and digit-like characters; an
// apostrophe (U+0027, U+2019) stays inside a word only between a word
// character and a letter. U+02BC is a letter.
std::vector<WordSpan> words(std::string_view text);
// U+2018, U+2019 and U+02BC written as the ASCII apostrophe.
std::string normalize(std::string_view word);
// The first character replaced by its full upper-case mapping.
std::string capitalize(std::string_view word);

struct Misspelling {
  std::string word;
  std::size_t start = 0;  // bytes in the checked text
  std::size_t end = 0;

  friend bool operator==(const Misspelling&, const Misspelling&) = default;
};

// Lower-case texts the user accepts.
using AcceptedWords = std::unordered_set<std::string>;

class Dictionary {
 public:
  // The shipped English list, built on first use and shared.
  static const Dictionary& english();
  // From a word list: one word a line, "#<tier>" headers (0 to 255, an
  // optional "+"), other "#" lines comments; words before any header have
  // tier 50.
  static Dictionary from_list(std::string_view list);

  bool check(std::string_view word, const AcceptedWords& accepted) const;
  // At most `limit` suggestions, best first, in the word's capitalisation.
  std::vector<std::string> suggest(std::string_view word, std::size_t limit) const;
  std::vector<Misspelling> misspellings(std::string_view text,
                                        const AcceptedWords& accepted) const;

  std::size_t size() const { return words_.size(); }

 private:
  struct Entry {
    std::string key;
    std::u32string chars;
    std::uint8_t tier = 0;
  };

  std::unordered_map<std::string, std::uint8_t> words_;
  std::unordered_map<std::string, std::vector<std::string>> forms_;
  std::vector<std::vector<Entry>> by_length_;
};

// The list text from gzip bytes: what decodes before damage, if any.
std::string gunzip_list(const std::uint8_t* data, std::size_t size);

}  // namespace marblewick_text::spell
