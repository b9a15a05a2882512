#include "libs/psd/path.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace marblewick_psd::path {
namespace {

using Bytes = std::vector<std::uint8_t>;

PsdKnot knot(double x, double y, bool linked = true) {
  return PsdKnot{{PsdPoint{x, y}, PsdPoint{x, y}, PsdPoint{x, y}}, linked};
}

PathRecord knot_record(std::uint16_t selector) {
  PathRecord r{selector, {}};
  r.data[1] = 0x40;  // every point y 0.25 ...
  r.data[5] = 0xC0;  // ... and x 0.75 in the first point
  return r;
}

PathRecord length_record(std::uint16_t selector, std::uint16_t count, std::int16_t op) {
  PathRecord r{selector, {}};
  r.data[0] = static_cast<std::uint8_t>(count >> 8);
  r.data[1] = static_cast<std::uint8_t>(count);
  r.data[2] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(op) >> 8);
  r.data[3] = static_cast<std::uint8_t>(op);
  r.data[5] = 1;
  return r;
}

TEST(PathData, NoSubpathsGiveTheTwoFillRecords) {
  const PathData d = PathData::from_subpaths({}, 1);
  Bytes expected(52, 0);
  expected[1] = 6;
  expected[27] = 8;
  expected[29] = 1;  // the initial fill flag as a u16
  EXPECT_EQ(d.to_bytes(), expected);
  EXPECT_TRUE(d.subpaths().empty());
}

TEST(PathData, CoordinatesAreFixedPointRoundedAndSaturated) {
  struct Case {
    double v;
    std::array<std::uint8_t, 4> bytes;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {0.5, {0x00, 0x80, 0x00, 0x00}},  {1.0, {0x01, 0x00, 0x00, 0x00}},
      {-0.5, {0xFF, 0x80, 0x00, 0x00}}, {200.0, {0x7F, 0xFF, 0xFF, 0xFF}},
      {-200.0, {0x80, 0x00, 0x00, 0x00}}, {nan, {0, 0, 0, 0}},
      // Halves of the last bit go away from zero.
      {1.5 / 16777216.0, {0, 0, 0, 2}}, {-1.5 / 16777216.0, {0xFF, 0xFF, 0xFF, 0xFE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    const PsdSubpath sub{{PsdKnot{{PsdPoint{c.v, 0}, PsdPoint{0, c.v}, PsdPoint{}}, false}}, 2, true};
    const PathData d = PathData::from_subpaths(std::span(&sub, 1), 0);
    ASSERT_EQ(d.records.size(), 4u);
    EXPECT_EQ(d.records[2], length_record(0, 1, 2));
    const PathRecord& k = d.records[3];
    EXPECT_EQ(k.selector, 2);
    EXPECT_EQ((std::array<std::uint8_t, 4>{k.data[4], k.data[5], k.data[6], k.data[7]}), c.bytes);
    EXPECT_EQ((std::array<std::uint8_t, 4>{k.data[8], k.data[9], k.data[10], k.data[11]}),
              c.bytes);
  }
}

TEST(PathData, SubpathsRoundTripAndCapAt65535Knots) {
  const std::vector<PsdSubpath> subs = {
      {{knot(0.25, 0.5), knot(0.75, 1.0, false)}, 1, true},
      {{knot(0.125, 0.0, false), knot(-0.5, 0.5)}, -1, false},
  };
  const PathData d = PathData::from_subpaths(subs, 0);
  std::vector<std::uint16_t> selectors;
  for (const auto& r : d.records) selectors.push_back(r.selector);
  EXPECT_EQ(selectors, (std::vector<std::uint16_t>{6, 8, 0, 1, 2, 3, 5, 4}));
  EXPECT_EQ(d.subpaths(), subs);

  const PsdSubpath big{std::vector<PsdKnot>(70000, knot(0, 0)), 0, false};
  const PathData capped = PathData::from_subpaths(std::span(&big, 1), 0);
  EXPECT_EQ(capped.records.size(), 2u + 1u + 65535u);
  EXPECT_EQ(capped.records[2], length_record(3, 65535, 0));
}

TEST(PathData, ReadingGroupsKnotsByAnnouncementAndKind) {
  const PathRecord point = knot_record(1);
  const auto sub = PathData{{point}}.subpaths();
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub[0].operation, -1);
  EXPECT_TRUE(sub[0].closed);
  EXPECT_EQ(sub[0].knots[0].points[0], (PsdPoint{0.75, 0.25}));
  EXPECT_TRUE(sub[0].knots[0].linked);

  struct Case {
    const char* what;
    std::vector<PathRecord> records;
    std::vector<std::size_t> knots;  // per subpath
  };
  const std::vector<Case> cases = {
      {"open knots then an unannounced closed one",
       {knot_record(4), knot_record(5), knot_record(2)}, {2, 1}},
      {"three announced, five given", {length_record(0, 3, 1), knot_record(1), knot_record(1),
                                       knot_record(2), knot_record(1), knot_record(2)}, {5}},
      {"announced knots of the other kind stay",
       {length_record(3, 2, 0), knot_record(1), knot_record(4), knot_record(1)}, {2, 1}},
      {"fill, clipboard and unknown records are skipped",
       {knot_record(6), knot_record(7), knot_record(8), knot_record(9), knot_record(5)}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::size_t> knots;
    for (const auto& s : PathData{c.records}.subpaths()) knots.push_back(s.knots.size());
    EXPECT_EQ(knots, c.knots);
  }
}

TEST(VectorMaskBlock, WritesVersionFlagsAndRecords) {
  EXPECT_EQ((VectorMaskBlock{3, 1, {}}.to_bytes()), (Bytes{0, 0, 0, 3, 0, 0, 0, 1}));
  const VectorMaskBlock block{3, 0, PathData::from_subpaths({}, 0)};
  EXPECT_EQ(block.to_bytes().size(), 8u + 52u);
}

}  // namespace
}  // namespace marblewick_psd::path
