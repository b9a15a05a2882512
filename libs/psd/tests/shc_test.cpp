#include "libs/psd/shc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "libs/psd/tests/preset_support.hpp"

namespace marblewick_psd::shc {
namespace {

using error::PsdError;
using io::Bytes;
using preset_test::expect_error;

Bytes header(std::uint32_t count, std::uint16_t version = 1) {
  Bytes out;
  preset_test::put_text(out, "8BFS");
  io::put_u16(out, version);
  io::put_u32(out, count);
  return out;
}

// A contour record; `corners` present makes it kind 2.
Bytes contour(std::u16string_view name, std::uint32_t name_count,
              std::vector<std::pair<std::uint16_t, std::uint16_t>> points,
              std::optional<Bytes> corners, std::uint32_t kind = 0) {
  Bytes out;
  io::put_u32(out, kind != 0 ? kind : corners ? 2 : 1);
  preset_test::put_units32(out, name, name_count);
  io::put_u16(out, static_cast<std::uint16_t>(points.size()));
  for (auto [o, i] : points) {
    io::put_u16(out, o);
    io::put_u16(out, i);
  }
  if (corners) io::put_bytes(out, *corners);
  io::put_u32(out, 0);
  io::put_u32(out, 255);
  return out;
}

TEST(Shc, ContoursRoundTrip) {
  const std::vector<ShcContour> all = {
      {"Cone \u00e9", {{0, 0, true}, {128, 255, false}, {255, 0, true}}},
      {"", {}},
  };
  const auto bytes = write(all);
  ASSERT_TRUE(bytes);
  const auto back = parse(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, all);
}

TEST(Shc, KindOneAndClampedPoints) {
  const Bytes file = preset_test::cat({header(1), contour(std::u16string_view(u"Ring\0", 5), 5, {{300, 10}, {5, 6}}, {})});
  const auto got = parse(file);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ((*got)[0], (ShcContour{"Ring", {{10, 255, true}, {6, 5, true}}}));
  const auto written = write(*got);
  ASSERT_TRUE(written);
  // Kind 2 with a flag of 1 for each point.
  EXPECT_EQ(Bytes(written->begin() + 10, written->begin() + 14), (Bytes{0, 0, 0, 2}));
  EXPECT_EQ(Bytes(written->end() - 10, written->end() - 8), (Bytes{1, 1}));
}

TEST(Shc, NameWithoutItsNulInTheCount) {
  // "ab" counted as 2 units, then a NUL unit, then the points.
  Bytes rec;
  io::put_u32(rec, 2);
  preset_test::put_units32(rec, std::u16string_view(u"ab\0", 3), 2);
  io::put_u16(rec, 1);
  io::put_u16(rec, 7);
  io::put_u16(rec, 8);
  io::put_u8(rec, 0);
  rec.resize(rec.size() + 8, 0);
  const auto got = parse(preset_test::cat({header(1), rec}));
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ((*got)[0], (ShcContour{"ab", {{8, 7, false}}}));
  // A stored name of 2000 units keeps 1024.
  std::u16string stored(2000, u'n');
  stored.push_back(0);
  const auto long_name = parse(preset_test::cat({header(1), contour(stored, 2001, {}, Bytes{})}));
  ASSERT_TRUE(long_name) << long_name.error().message();
  EXPECT_EQ((*long_name)[0].name, std::string(1024, 'n'));
}

TEST(Shc, WriterRoundsAndClamps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const auto bytes = write(std::vector<ShcContour>{
      {"", {{127.5f, -3, false}, {nan, inf, true}, {254.49f, 300, true}}}});
  ASSERT_TRUE(bytes);
  const auto back = parse(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[0].points,
            (std::vector<ShcPoint>{{128, 0, false}, {0, 0, true}, {254, 255, true}}));
}

TEST(Shc, LimitsAtTheEdgeAndOnePast) {
  // A name count of 0 would take the point count's zero as its NUL.
  const Bytes minimal = contour(std::u16string_view(u"\0", 1), 1, {}, std::nullopt);
  Bytes max = header(4096);
  for (int i = 0; i < 4096; ++i) io::put_bytes(max, minimal);
  const auto got = parse(max);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), 4096u);
  Bytes over = header(4097);
  for (int i = 0; i < 4097; ++i) io::put_bytes(over, minimal);
  expect_error(parse(over), PsdError::LimitExceeded, "limit exceeded: too many contours in an .shc file",
               "4097");
  // 5000 contours in fewer than 90000 bytes: the byte check comes first.
  Bytes claim = header(5000);
  claim.resize(claim.size() + 89999, 0);
  expect_error(parse(claim), PsdError::UnexpectedEof,
               "unexpected end of data at offset 10 (needed 1 more bytes)", "5000");

  std::vector<std::pair<std::uint16_t, std::uint16_t>> pts(256, {1, 2});
  EXPECT_TRUE(parse(preset_test::cat({header(1), contour(u"", 0, pts, Bytes(256, 1))})));
  pts.emplace_back(1, 2);
  expect_error(parse(preset_test::cat({header(1), contour(u"", 0, pts, Bytes(257, 1))})),
               PsdError::LimitExceeded, "limit exceeded: too many points in a contour", "257");
  expect_error(write(std::vector<ShcContour>(4097)), PsdError::LimitExceeded,
               "limit exceeded: too many contours for an .shc file", "write 4097");
  EXPECT_TRUE(write(std::vector<ShcContour>(4096)));
  ShcContour big{"", std::vector<ShcPoint>(257)};
  expect_error(write({&big, 1}), PsdError::LimitExceeded,
               "limit exceeded: too many points in a contour", "write 257");
}

TEST(Shc, ReaderErrorTable) {
  const Bytes one =
      preset_test::cat({header(1), contour(std::u16string_view(u"\0", 1), 1, {}, std::nullopt)});
  const std::vector<preset_test::ErrorRow> rows = {
      {"short", {'8', 'B'}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {"signature", Bytes{'8', 'B', 'F', 'X', 0, 1},
       PsdError::InvalidSignature, "invalid signature [56, 66, 70, 88], expected 8BFS"},
      {"no version", {'8', 'B', 'F', 'S', 0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 4 (needed 1 more bytes)"},
      {"version", header(0, 2), PsdError::UnsupportedVersion, "unsupported file version 2"},
      {"no count", {'8', 'B', 'F', 'S', 0, 1, 0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 6 (needed 3 more bytes)"},
      {"kind", preset_test::cat({header(1), contour(u"", 0, {}, std::nullopt, 3)}),
       PsdError::InvalidData, "invalid data: unknown contour version 3"},
      {"points", preset_test::cat({header(1), contour(u"", 0, {{1, 1}, {2, 2}}, Bytes{1}), }),
       PsdError::UnexpectedEof, "unexpected end of data at offset 30 (needed 1 more bytes)"},
      {"trailer", Bytes(one.begin(), one.end() - 1), PsdError::UnexpectedEof,
       "unexpected end of data at offset 22 (needed 1 more bytes)"},
  };
  for (const auto& row : rows) expect_error(parse(row.bytes), row.kind, row.message, row.name);
}

}  // namespace
}  // namespace marblewick_psd::shc
