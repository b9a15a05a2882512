#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libs/psd/io.hpp"

namespace marblewick_psd::io {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Pascal, PaddingMakesLengthByteAndTextAMultipleOfTheAlignment) {
  struct Case {
    std::size_t length;
    std::uint32_t align;
    std::size_t total;
  };
  const std::vector<Case> cases = {
      {0, 2, 2}, {1, 2, 2}, {2, 2, 4},     {3, 4, 4},     {4, 4, 8},
      {0, 4, 4}, {7, 4, 8}, {255, 4, 256}, {254, 2, 256}, {5, 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " bytes aligned to " << c.align);
    const std::string text(c.length, 'n');
    Bytes out;
    write_pascal(out, text, c.align);
    ASSERT_EQ(out.size(), c.total);
    EXPECT_EQ(out[0], c.length);
    for (std::size_t i = c.length + 1; i < out.size(); ++i) EXPECT_EQ(out[i], 0);
    out.push_back(0xAA);  // what follows is left unread
    Reader r(out);
    const auto back = read_pascal(r, c.align);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), text);
    EXPECT_EQ(r.pos(), c.total);
  }
}

TEST(Pascal, LongTextsAreCutTo255Bytes) {
  Bytes out;
  write_pascal(out, std::string(300, 'a'), 4);
  EXPECT_EQ(out.size(), 256u);
  EXPECT_EQ(out[0], 255);
}

TEST(Pascal, PaddingIsSkippedUnread) {
  const Bytes data{2, 'h', 'i', 0xEE, 'x'};
  Reader r(data);
  EXPECT_EQ(*read_pascal(r, 4), (Bytes{'h', 'i'}));
  EXPECT_EQ(r.pos(), 4u);
}

TEST(Pascal, ShortInputNamesTheMissingPart) {
  struct Case {
    const char* what;
    Bytes data;
    std::uint32_t align;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no length byte", {}, 2, "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"text cut", {5, 'a', 'b'}, 2, "unexpected end of data at offset 1 (needed 3 more bytes)"},
      {"padding cut",
       {4, 'a', 'b', 'c', 'd', 0},
       4,
       "unexpected end of data at offset 5 (needed 2 more bytes)"},
      {"odd padding cut",
       {1, 'a', 'b'},
       4,
       "unexpected end of data at offset 2 (needed 1 more bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reader r(c.data);
    const auto s = read_pascal(r, c.align);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), c.message);
    EXPECT_EQ(r.pos(), 0u);
  }
}

TEST(UnicodeUnits, ReadInTheReadersByteOrder) {
  const Bytes be{0, 0, 0, 2, 0, 'H', 0xD8, 0x3D, 9};
  Reader r(be);
  EXPECT_EQ(*read_unicode_units(r), (std::vector<std::uint16_t>{'H', 0xD83D}));
  EXPECT_EQ(r.pos(), 8u);
  const Bytes le{2, 0, 0, 0, 'H', 0, 0x3D, 0xD8};
  Reader rl(le, true);
  EXPECT_EQ(*read_unicode_units(rl), (std::vector<std::uint16_t>{'H', 0xD83D}));
}

TEST(UnicodeUnits, AHostileCountFailsBeforeAnythingIsReserved) {
  const Bytes huge{0xFF, 0xFF, 0xFF, 0xFF, 0, 'A'};
  Reader r(huge);
  const auto units = read_unicode_units(r);
  ASSERT_FALSE(units);
  EXPECT_EQ(units.error().message(),
            "unexpected end of data at offset 4 (needed 8589934588 more bytes)");
  EXPECT_EQ(r.pos(), 0u);
  const Bytes odd{0, 0, 0, 1, 'A'};
  Reader ro(odd);
  EXPECT_EQ(read_unicode_units(ro).error().message(),
            "unexpected end of data at offset 4 (needed 1 more bytes)");
  const Bytes no_count{0, 0};
  Reader rn(no_count);
  EXPECT_EQ(read_unicode_units(rn).error().message(),
            "unexpected end of data at offset 0 (needed 2 more bytes)");
}

TEST(TextFields, Utf16UnitsStopAt1024) {
  const std::string grin = "\xF0\x9F\x98\x80";
  EXPECT_EQ(utf16_units(std::string(1023, 'x') + grin).size(), 1023u);
  EXPECT_EQ(utf16_units(std::string(2000, 'x')).size(), 1024u);
  EXPECT_EQ(utf16_units("A" + grin), (std::vector<std::uint16_t>{'A', 0xD83D, 0xDE00}));
}

TEST(TextFields, StoredUnitsAsTextKeepTheFirstUnitsWithoutTrailingNuls) {
  const std::vector<std::uint8_t> bytes = {0, 'a', 0xD8, 0x3D, 0, 0, 0, 'b', 0, 0, 0, 0, 0x7F};
  EXPECT_EQ(units_text_lossy(bytes, 100), std::string("a\uFFFD\0b", 6));
  EXPECT_EQ(units_text_lossy(bytes, 3), "a\uFFFD");
  EXPECT_EQ(units_text_lossy({}, 5), "");
}

TEST(TextFields, LegacyNamesFallBackToLatin1) {
  EXPECT_EQ(decode_legacy_name(Bytes{0x43, 0x61, 0x66, 0xE9}), "Caf\xC3\xA9");
  EXPECT_EQ(decode_legacy_name(Bytes{0x43, 0x61, 0x66, 0xC3, 0xA9}), "Caf\xC3\xA9");
}

}  // namespace
}  // namespace marblewick_psd::io
