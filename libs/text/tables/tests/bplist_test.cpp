#include "libs/text/tables/cjk.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace marblewick_text::cjk {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ascii(const std::string& s) {
  Bytes b;
  if (s.size() < 15) {
    b.push_back(static_cast<std::uint8_t>(0x50 | s.size()));
  } else {
    b = {0x5F, 0x10, static_cast<std::uint8_t>(s.size())};
  }
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

Bytes utf16(const std::vector<std::uint16_t>& units) {
  Bytes b{static_cast<std::uint8_t>(0x60 | units.size())};
  for (auto u : units) {
    b.push_back(static_cast<std::uint8_t>(u >> 8));
    b.push_back(static_cast<std::uint8_t>(u));
  }
  return b;
}

Bytes utf16(const std::string& ascii_text) {
  std::vector<std::uint16_t> units(ascii_text.begin(), ascii_text.end());
  return utf16(units);
}

Bytes array(const std::vector<std::uint8_t>& refs) {
  Bytes b{static_cast<std::uint8_t>(0xA0 | refs.size())};
  b.insert(b.end(), refs.begin(), refs.end());
  return b;
}

// Keys then values, one-byte references; counts of 15 and more extended.
Bytes dict(const std::vector<std::uint8_t>& keys, const std::vector<std::uint8_t>& values) {
  Bytes b;
  if (keys.size() < 15) {
    b.push_back(static_cast<std::uint8_t>(0xD0 | keys.size()));
  } else {
    b = {0xDF, 0x10, static_cast<std::uint8_t>(keys.size())};
  }
  b.insert(b.end(), keys.begin(), keys.end());
  b.insert(b.end(), values.begin(), values.end());
  return b;
}

struct Trailer {
  std::uint8_t offset_size = 1;
  std::uint8_t ref_size = 1;
  std::optional<std::uint64_t> object_count = std::nullopt;  // default: the real count
  std::uint64_t top = 0;
};

void be(Bytes& b, std::uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes bplist(const std::vector<Bytes>& objects, Trailer t = {}) {
  Bytes b{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<std::uint64_t> offsets;
  for (const auto& o : objects) {
    offsets.push_back(b.size());
    b.insert(b.end(), o.begin(), o.end());
  }
  const std::uint64_t table = b.size();
  for (auto off : offsets) be(b, off, t.offset_size == 0 || t.offset_size > 8 ? 1 : t.offset_size);
  b.insert(b.end(), 6, 0);
  b.push_back(t.offset_size);
  b.push_back(t.ref_size);
  be(b, t.object_count.value_or(objects.size()), 8);
  be(b, t.top, 8);
  be(b, table, 8);
  return b;
}

// {AppleLanguages: [zh-Hant-TW, en]} with the given key and strings.
Bytes languages(const Bytes& key, const Bytes& first, Trailer t = {}) {
  return bplist({dict({1}, {2}), key, array({3, 4}), first, ascii("en")}, t);
}

TEST(BplistFirstLanguage, FindsTheFirstLanguageInEveryStringForm) {
  for (const Bytes& key : {ascii("AppleLanguages"), utf16("AppleLanguages")}) {
    for (const Bytes& first : {ascii("zh-Hant-TW"), utf16("zh-Hant-TW")}) {
      EXPECT_EQ(bplist_first_language(languages(key, first)), "zh-Hant-TW");
    }
  }
}

TEST(BplistFirstLanguage, UnpairedSurrogateBecomesReplacement) {
  const Bytes data = languages(ascii("AppleLanguages"), utf16(std::vector<std::uint16_t>{'j', 0xD800, 'a'}));
  EXPECT_EQ(bplist_first_language(data), "j\xEF\xBF\xBD" "a");
}

TEST(BplistFirstLanguage, ShortOrForeignDataGivesNone) {
  EXPECT_EQ(bplist_first_language(Bytes(39, 0)), std::nullopt);
  Bytes good = languages(ascii("AppleLanguages"), ascii("ja"));
  ASSERT_EQ(bplist_first_language(good), "ja");
  for (std::size_t i = 0; i < 8; ++i) {
    Bytes bad = good;
    bad[i] ^= 0x01;
    EXPECT_EQ(bplist_first_language(bad), std::nullopt) << i;
  }
}

TEST(BplistFirstLanguage, UnusableValuesEndTheSearch) {
  const Bytes key = ascii("AppleLanguages");
  // Empty array, a string, an integer first, an empty string first; a later
  // readable "AppleLanguages" key does not help.
  const std::vector<Bytes> values = {array({}), ascii("ja"), array({5}), array({6})};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Bytes data = bplist({dict({1, 1}, {2, 3}), key, values[i], array({4}), ascii("ja"),
                               Bytes{0x10, 0x07}, ascii("")});
    EXPECT_EQ(bplist_first_language(data), std::nullopt) << i;
  }
}

TEST(BplistFirstLanguage, TrailerChecks) {
  const Bytes key = ascii("AppleLanguages");
  EXPECT_EQ(bplist_first_language(languages(key, ascii("ja"), {.offset_size = 0})), std::nullopt);
  EXPECT_EQ(bplist_first_language(languages(key, ascii("ja"), {.offset_size = 9})), std::nullopt);
  EXPECT_EQ(bplist_first_language(languages(key, ascii("ja"), {.ref_size = 0})), std::nullopt);
  EXPECT_EQ(bplist_first_language(languages(key, ascii("ja"), {.top = 5})), std::nullopt);
  EXPECT_EQ(bplist_first_language(languages(key, ascii("ja"), {.object_count = 1u << 30})),
            std::nullopt);
  // A top object that is an array.
  EXPECT_EQ(bplist_first_language(bplist({array({1}), ascii("ja")})), std::nullopt);
}

TEST(BplistFirstLanguage, BadKeysArePassedOverOrEndTheSearch) {
  const Bytes key = ascii("AppleLanguages");
  // Key 0 refers to object 9, which does not exist: passed over.
  EXPECT_EQ(bplist_first_language(
                bplist({dict({9, 1}, {2, 2}), key, array({3}), ascii("ko")})),
            "ko");
  // 255 pairs whose references run past the end of the data: none.
  Bytes cut = bplist({Bytes{0xDF, 0x10, 0xFF}, key});
  EXPECT_EQ(bplist_first_language(cut), std::nullopt);
}

TEST(BplistFirstLanguage, ExtendedCounts) {
  // Twenty pairs: nineteen dummy keys, then AppleLanguages.
  std::vector<Bytes> objects = {Bytes{}, ascii("AppleLanguages"), array({3}), ascii("ja"),
                                ascii("other")};
  std::vector<std::uint8_t> keys(19, 4), values(19, 4);
  keys.push_back(1);
  values.push_back(2);
  objects[0] = dict(keys, values);
  EXPECT_EQ(bplist_first_language(bplist(objects)), "ja");
  // The same count marker whose integer runs past the end of the data.
  Bytes data = bplist({Bytes{0xDF, 0x1F}});
  EXPECT_EQ(bplist_first_language(data), std::nullopt);
}

// Property lists written by Python's plistlib, the seeds of the fuzz target.
TEST(BplistFirstLanguage, ReadsWhatAnotherWriterWrote) {
  const auto read = [](const char* name) {
    std::ifstream in(std::string("fuzz/corpus/bplist_first_language/") + name, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_FALSE(bytes.empty()) << name;
    return bplist_first_language(bytes);
  };
  EXPECT_EQ(read("ascii"), "zh-Hant-TW");
  EXPECT_EQ(read("utf16"), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E-JP");
  EXPECT_EQ(read("wide_refs"), "ko-KR");
  EXPECT_EQ(read("empty_array"), std::nullopt);
  EXPECT_EQ(read("top_array"), std::nullopt);
  EXPECT_EQ(read("table_offset_wraps"), std::nullopt);
}

}  // namespace
}  // namespace marblewick_text::cjk
