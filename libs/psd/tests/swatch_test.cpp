#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "libs/psd/aco.hpp"
#include "libs/psd/act.hpp"
#include "libs/psd/tests/preset_support.hpp"

namespace marblewick_psd {
namespace {

using aco::AcoColor;
using aco::AcoSwatch;
using error::PsdError;
using io::Bytes;
using preset_test::expect_error;

// One swatch record: code, four words, and in named sections the name.
Bytes rec(std::uint16_t code, std::array<std::uint16_t, 4> w,
          std::optional<std::u16string> name = std::nullopt) {
  Bytes out;
  io::put_u16(out, code);
  for (auto v : w) io::put_u16(out, v);
  if (name) preset_test::put_units32(out, *name, static_cast<std::uint32_t>(name->size()));
  return out;
}

Bytes section(std::uint16_t version, std::uint16_t count, std::initializer_list<Bytes> recs) {
  Bytes out;
  io::put_u16(out, version);
  io::put_u16(out, count);
  for (const Bytes& r : recs) io::put_bytes(out, r);
  return out;
}

TEST(Aco, SwatchesOfEveryKindRoundTrip) {
  const std::vector<AcoSwatch> all = {
      {"Red", {AcoColor::Rgb{65535, 0, 0}}},
      {"Hue", {AcoColor::Hsb{100, 200, 300}}},
      {"Ink \u00e9", {AcoColor::Cmyk{65535, 65535, 65535, 0}}},
      {"Lab", {AcoColor::Lab{5000, 0xFF38, 200}}},
      {"Grey", {AcoColor::Gray{2500}}},
      {"Book", {AcoColor::Other{9, {1, 2, 3, 4}}}},
  };
  const auto bytes = aco::write(all);
  ASSERT_TRUE(bytes);
  const auto back = aco::parse(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->first, all);
  EXPECT_TRUE(back->second);
  EXPECT_EQ(aco::sections_len(*bytes), bytes->size());
  // The CMYK words go back as stored: full ink of cyan is the word 0.
  const Bytes first_section(bytes->begin(), bytes->begin() + 4 + 6 * 10);
  EXPECT_EQ(Bytes(first_section.begin() + 24, first_section.begin() + 34),
            rec(2, {0, 0, 0, 65535}));
  EXPECT_EQ(*aco::write({}), (Bytes{0, 1, 0, 0, 0, 2, 0, 0}));
}

TEST(Aco, SectionsAndNames) {
  const Bytes v1 = section(1, 2, {rec(0, {1, 2, 3, 0}), rec(8, {10000, 0, 0, 0})});
  const Bytes v2 = section(2, 2, {rec(0, {1, 2, 3, 0}, std::u16string(u"one\0\0", 5)), rec(8, {10000, 0, 0, 0}, u"")});
  const auto both = aco::parse(preset_test::cat({v1, v2}));
  ASSERT_TRUE(both);
  EXPECT_TRUE(both->second);
  EXPECT_EQ(both->first[0].name, "one");
  EXPECT_EQ(both->first[1].color, (AcoColor{AcoColor::Gray{10000}}));

  const Bytes stray = preset_test::cat({v1, {0, 2, 9}});
  const auto plain = aco::parse(stray);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->second);
  EXPECT_EQ(plain->first[0].name, "");
  EXPECT_EQ(aco::sections_len(stray), v1.size());

  std::u16string long_name(2000, u'x');
  const auto named = aco::parse(section(2, 1, {rec(0, {}, long_name)}));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->first[0].name, std::string(1024, 'x'));
  const auto written = aco::write({{AcoSwatch{std::string(2000, 'y'), {AcoColor::Gray{0}}}}});
  ASSERT_TRUE(written);
  EXPECT_EQ(aco::parse(*written)->first[0].name, std::string(1024, 'y'));
  // The count includes the NUL unit: 1025.
  EXPECT_EQ(Bytes(written->begin() + 14 + 4 + 10, written->begin() + 14 + 4 + 14),
            (Bytes{0, 0, 4, 1}));
}

TEST(Aco, ReaderErrorTable) {
  const Bytes v1 = section(1, 1, {rec(0, {})});
  const std::vector<preset_test::ErrorRow> rows = {
      {"one byte", {0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"version", {0, 3, 0, 0}, PsdError::UnsupportedVersion, "unsupported file version 3"},
      {"count", section(1, 2, {rec(0, {})}), PsdError::UnexpectedEof,
       "unexpected end of data at offset 4 (needed 10 more bytes)"},
      {"named count", section(2, 1, {rec(0, {})}), PsdError::UnexpectedEof,
       "unexpected end of data at offset 4 (needed 4 more bytes)"},
      {"name units", section(2, 1, {preset_test::cat({rec(0, {}), {0, 0, 0, 3, 0, 65}})}),
       PsdError::UnexpectedEof, "unexpected end of data at offset 18 (needed 4 more bytes)"},
      {"second section", preset_test::cat({v1, section(2, 1, {})}), PsdError::UnexpectedEof,
       "unexpected end of data at offset 18 (needed 14 more bytes)"},
  };
  for (const auto& row : rows) expect_error(aco::parse(row.bytes), row.kind, row.message, row.name);
}

TEST(Aco, SectionsLenTable) {
  const Bytes v1 = section(1, 1, {rec(0, {})});
  const Bytes v2 = section(2, 1, {rec(0, {}, u"a")});
  struct Row {
    Bytes bytes;
    std::optional<std::uint64_t> len;
  };
  const std::vector<Row> rows = {
      {{0}, std::nullopt},
      {{0, 3, 0, 0}, std::nullopt},
      {{0, 1}, std::nullopt},
      {{0, 1, 0}, std::nullopt},
      {Bytes(v1.begin(), v1.end() - 1), std::nullopt},
      {v1, v1.size()},
      {preset_test::cat({v1, {0, 1, 0, 0}}), v1.size()},
      {preset_test::cat({v1, v2}), v1.size() + v2.size()},
      {preset_test::cat({v1, Bytes(v2.begin(), v2.end() - 1)}), std::nullopt},
      {v2, v2.size()},
  };
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(aco::sections_len(rows[i].bytes), rows[i].len) << i;
}

TEST(Aco, SwatchLimit) {
  const std::vector<AcoSwatch> max(65535, AcoSwatch{"", {AcoColor::Gray{1}}});
  EXPECT_TRUE(aco::write(max));
  const std::vector<AcoSwatch> over(65536, AcoSwatch{"", {AcoColor::Gray{1}}});
  expect_error(aco::write(over), PsdError::LimitExceeded,
               "limit exceeded: an .aco file holds at most 65535 swatches", "over");
}

TEST(Act, TableAndTrailer) {
  const std::vector<std::array<std::uint8_t, 3>> two = {{{1, 2, 3}}, {{4, 5, 6}}};
  const auto plain = act::write(two, std::nullopt, std::nullopt);
  ASSERT_TRUE(plain);
  Bytes expected(768, 0);
  for (int i = 0; i < 6; ++i) expected[i] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(*plain, expected);
  const auto indexed = act::write(two, std::nullopt, 5);
  ASSERT_TRUE(indexed);
  EXPECT_EQ(indexed->size(), 772u);
  EXPECT_EQ(Bytes(indexed->end() - 4, indexed->end()), (Bytes{1, 0, 0, 5}));
  const auto counted = act::write(two, 2, std::nullopt);
  EXPECT_EQ(Bytes(counted->end() - 4, counted->end()), (Bytes{0, 2, 0xFF, 0xFF}));
  const std::vector<std::array<std::uint8_t, 3>> full(256, {{9, 9, 9}});
  EXPECT_TRUE(act::write(full, std::nullopt, std::nullopt));
  const std::vector<std::array<std::uint8_t, 3>> over(257, {{9, 9, 9}});
  expect_error(act::write(over, std::nullopt, std::nullopt), PsdError::LimitExceeded,
               "limit exceeded: an .act file holds at most 256 colors", "over");
}

}  // namespace
}  // namespace marblewick_psd
