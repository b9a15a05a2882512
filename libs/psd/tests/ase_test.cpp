#include "libs/psd/ase.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "libs/psd/tests/preset_support.hpp"

namespace marblewick_psd::ase {
namespace {

using error::PsdError;
using io::Bytes;
using preset_test::expect_error;

Bytes header(std::uint32_t count, std::uint16_t major = 1) {
  Bytes out;
  preset_test::put_text(out, "ASEF");
  io::put_u16(out, major);
  io::put_u16(out, 7);
  io::put_u32(out, count);
  return out;
}

Bytes block(std::uint16_t type, const Bytes& data) {
  Bytes out;
  io::put_u16(out, type);
  io::put_u32(out, static_cast<std::uint32_t>(data.size()));
  io::put_bytes(out, data);
  return out;
}

Bytes name(std::u16string_view n) {
  Bytes out;
  io::put_u16(out, static_cast<std::uint16_t>(n.size() + 1));
  for (char16_t u : n) io::put_u16(out, static_cast<std::uint16_t>(u));
  io::put_u16(out, 0);
  return out;
}

Bytes gray(std::u16string_view n, float v, std::optional<std::uint16_t> type = 2) {
  Bytes out = name(n);
  preset_test::put_text(out, "Gray");
  io::put_u32(out, std::bit_cast<std::uint32_t>(v));
  if (type) io::put_u16(out, *type);
  return block(BLOCK_COLOR, out);
}

AseSwatch swatch(std::string n, float v, AseColorType kind = AseColorType::Normal) {
  return {std::move(n), {AseColor::Gray{v}}, kind};
}

TEST(Ase, EntriesRoundTrip) {
  const AseFile file{{
      AseSwatch{"Top \u00e9", {AseColor::Rgb{{1, 0.5f, 0}}}, AseColorType::Global},
      AseGroup{"Inks",
               {AseSwatch{"c", {AseColor::Cmyk{{0.1f, 0.2f, 0.3f, 0.4f}}}, AseColorType::Spot},
                AseSwatch{"l", {AseColor::Lab{{50, -20, 30}}}, AseColorType::Normal},
                AseSwatch{"g", {AseColor::Gray{0.25f}}, AseColorType::Normal}}},
      AseGroup{"", {}},
      AseSwatch{"odd", {AseColor::Other{{'H', 'S', 'V', ' '}, {1, 2, 3}}}, AseColorType::Spot},
  }};
  const auto bytes = write(file);
  ASSERT_TRUE(bytes);
  const auto back = parse(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, file);
  EXPECT_EQ(write(*back), bytes);
}

TEST(Ase, GroupsCloseOnStartEndAndFileEnd) {
  const Bytes bytes = preset_test::cat(
      {header(6), gray(u"top", 0.5f), block(BLOCK_GROUP_START, name(u"A")), gray(u"1", 0.1f),
       block(BLOCK_GROUP_START, name(u"B")), gray(u"2", 0.2f), block(BLOCK_GROUP_END, {})});
  const auto got = parse(bytes);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->entries, (std::vector<AseEntry>{swatch("top", 0.5f), AseGroup{"A", {swatch("1", 0.1f)}},
                                                 AseGroup{"B", {swatch("2", 0.2f)}}}));
  const auto open = parse(preset_test::cat(
      {header(3), block(BLOCK_GROUP_START, {}), gray(u"x", 0), block(0x0042, {1, 2})}));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->entries, (std::vector<AseEntry>{AseGroup{"", {swatch("x", 0)}}}));
}

TEST(Ase, ColourValuesAndTypes) {
  Bytes other = name(u"o");
  preset_test::put_text(other, "XYZ ");
  other.insert(other.end(), {9, 8, 7, 0, 1});
  Bytes model_only = name(u"m");
  preset_test::put_text(model_only, "QQQQ");
  model_only.push_back(5);
  const auto got = parse(preset_test::cat(
      {header(5), gray(u"nan", std::numeric_limits<float>::quiet_NaN(), 0),
       gray(u"inf", std::numeric_limits<float>::infinity(), 1), gray(u"notype", 1, std::nullopt),
       block(BLOCK_COLOR, other), block(BLOCK_COLOR, model_only)}));
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->entries,
            (std::vector<AseEntry>{
                swatch("nan", 0, AseColorType::Global), swatch("inf", 0, AseColorType::Spot),
                swatch("notype", 1), AseSwatch{"o", {AseColor::Other{{'X', 'Y', 'Z', ' '}, {9, 8, 7}}}, AseColorType::Spot},
                AseSwatch{"m", {AseColor::Other{{'Q', 'Q', 'Q', 'Q'}, {}}}, AseColorType::Normal}}));
  // The unknown model's bytes are written back as they were.
  const auto again = write(*got);
  ASSERT_TRUE(again);
  EXPECT_NE(std::search(again->begin(), again->end(), other.begin(), other.end()), again->end());
}

TEST(Ase, WrittenBlockCountAndNames) {
  const AseFile file{{AseGroup{"g", {swatch("a", 0), swatch("b", 1)}}, swatch("c", 0)}};
  const auto bytes = write(file);
  ASSERT_TRUE(bytes);
  // Minor version 0, then five blocks: start, two colours, end, one colour.
  EXPECT_EQ(Bytes(bytes->begin(), bytes->begin() + 12),
            (Bytes{'A', 'S', 'E', 'F', 0, 1, 0, 0, 0, 0, 0, 5}));
  const auto long_name = write(AseFile{{swatch(std::string(2000, 'x'), 0)}});
  ASSERT_TRUE(long_name);
  EXPECT_EQ(std::get<AseSwatch>(parse(*long_name)->entries[0]).name, std::string(1024, 'x'));
  Bytes stored = header(1);
  Bytes data;
  io::put_u16(data, 2000);
  for (int i = 0; i < 2000; ++i) io::put_u16(data, 'y');
  preset_test::put_text(data, "Gray");
  io::put_u32(data, 0);
  io::put_bytes(stored, block(BLOCK_COLOR, data));
  EXPECT_EQ(std::get<AseSwatch>(parse(stored)->entries[0]).name, std::string(1024, 'y'));
}

TEST(Ase, LimitsAtTheEdgeAndOnePast) {
  auto colors = [](std::uint32_t n) {
    Bytes out = header(n);
    const Bytes one = gray(u"", 0);
    for (std::uint32_t i = 0; i < n; ++i) io::put_bytes(out, one);
    return out;
  };
  EXPECT_TRUE(parse(colors(100000)));
  expect_error(parse(colors(100001)), PsdError::LimitExceeded,
               "limit exceeded: too many swatches in an .ase file", "colours");
  auto groups = [](std::uint32_t n) {
    Bytes out = header(n);
    for (std::uint32_t i = 0; i < n; ++i) io::put_bytes(out, block(BLOCK_GROUP_START, {}));
    return out;
  };
  EXPECT_TRUE(parse(groups(10000)));
  expect_error(parse(groups(10001)), PsdError::LimitExceeded,
               "limit exceeded: too many groups in an .ase file", "groups");
  EXPECT_TRUE(write(AseFile{std::vector<AseEntry>(100000, swatch("", 0))}));
  expect_error(write(AseFile{std::vector<AseEntry>(100001, swatch("", 0))}), PsdError::LimitExceeded,
               "limit exceeded: too many swatches for an .ase file", "write swatches");
  expect_error(write(AseFile{std::vector<AseEntry>(10001, AseGroup{})}), PsdError::LimitExceeded,
               "limit exceeded: too many groups for an .ase file", "write groups");
}

TEST(Ase, ReaderErrorTable) {
  const std::vector<preset_test::ErrorRow> rows = {
      {"3 bytes", {'A', 'S', 'E'}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"5 bytes", {'X', 'S', 'E', 'F', 0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 4 (needed 1 more bytes)"},
      {"7 bytes", {'X', 'S', 'E', 'F', 0, 1, 0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 6 (needed 1 more bytes)"},
      {"signature", {'X', 'S', 'E', 'F', 0, 1, 0, 0}, PsdError::InvalidSignature,
       "invalid signature [88, 83, 69, 70], expected ASEF"},
      {"major", header(0, 2), PsdError::UnsupportedVersion, "unsupported file version 2"},
      {"11 bytes", {'A', 'S', 'E', 'F', 0, 1, 0, 0, 0, 0, 0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 8 (needed 1 more bytes)"},
      {"count", preset_test::cat({header(2), block(BLOCK_GROUP_END, {})}), PsdError::UnexpectedEof,
       "unexpected end of data at offset 12 (needed 6 more bytes)"},
      {"block data", preset_test::cat({header(1), {0, 1, 0, 0, 0, 9, 0}}), PsdError::UnexpectedEof,
       "unexpected end of data at offset 18 (needed 8 more bytes)"},
      {"name units", preset_test::cat({header(1), block(BLOCK_COLOR, {0, 3, 0, 65})}),
       PsdError::UnexpectedEof, "unexpected end of data at offset 2 (needed 4 more bytes)"},
      {"model", preset_test::cat({header(1), block(BLOCK_COLOR, {0, 0, 'G', 'r'})}),
       PsdError::UnexpectedEof, "unexpected end of data at offset 2 (needed 2 more bytes)"},
      {"values", preset_test::cat({header(1), block(BLOCK_COLOR, {0, 0, 'R', 'G', 'B', ' ', 0, 0, 0, 0})}),
       PsdError::UnexpectedEof, "unexpected end of data at offset 10 (needed 4 more bytes)"},
  };
  for (const auto& row : rows) expect_error(parse(row.bytes), row.kind, row.message, row.name);
  EXPECT_EQ(parse(header(0))->entries.size(), 0u);
}

}  // namespace
}  // namespace marblewick_psd::ase
