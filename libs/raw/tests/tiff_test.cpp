#include "libs/raw/tiff.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libs/raw/tests/fixtures/tiff_writer.hpp"

namespace marblewick_raw::tiff {
namespace {

using fixtures::TiffWriter;

Tiff view(const std::vector<std::uint8_t>& bytes) { return *Tiff::from_header(bytes); }

// A little-endian directory at offset 8 of `count` entries written by hand:
// entry k is tag 100 + k, SHORT, count 1.
std::vector<std::uint8_t> hand_ifd(std::uint16_t count, std::size_t entries_written) {
  std::vector<std::uint8_t> b = {0x49, 0x49, 0x2A, 0, 8, 0, 0, 0};
  b.push_back(static_cast<std::uint8_t>(count));
  b.push_back(static_cast<std::uint8_t>(count >> 8));
  for (std::size_t k = 0; k < entries_written; ++k) {
    const std::uint16_t tag = static_cast<std::uint16_t>(100 + k);
    const std::uint8_t e[12] = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                                3, 0, 1, 0, 0, 0, static_cast<std::uint8_t>(k), 0, 0, 0};
    b.insert(b.end(), e, e + 12);
  }
  b.insert(b.end(), {0, 0, 0, 0});
  return b;
}

TEST(RawTiff, EntryCountBounds) {
  EXPECT_FALSE(view(hand_ifd(0, 0)).ifd_at(8));
  EXPECT_FALSE(view(hand_ifd(4097, 4097)).ifd_at(8));
  auto ifd = view(hand_ifd(4096, 4096)).ifd_at(8);
  ASSERT_TRUE(ifd);
  EXPECT_EQ(ifd->entries.size(), 4096u);
  EXPECT_EQ(ifd->offset, 8u);
  EXPECT_EQ(ifd->entries[5].tag, 105);
  EXPECT_EQ(ifd->entries[5].value_at, 8u + 2 + 12 * 5 + 8);
}

TEST(RawTiff, CutOffDirectoryKeepsEntriesBeforeTheCut) {
  // Ten entries announced; the data ends inside the sixth entry's count.
  auto bytes = hand_ifd(10, 10);
  bytes.resize(8 + 2 + 12 * 5 + 4 + 2);
  auto ifd = view(bytes).ifd_at(8);
  ASSERT_TRUE(ifd);
  EXPECT_EQ(ifd->entries.size(), 5u);
}

TEST(RawTiff, CutOffValueOffsetDropsTheIfd) {
  auto bytes = hand_ifd(2, 2);
  // Make the last entry a 6-byte value (SHORT x 3) and cut inside its
  // offset word.
  const std::size_t last = 8 + 2 + 12;
  bytes[last + 4] = 3;
  bytes.resize(last + 8 + 2);
  EXPECT_FALSE(view(bytes).ifd_at(8));
}

TEST(RawTiff, InlineAndOutOfLineValues) {
  for (bool le : {true, false}) {
    TiffWriter w(le);
    const auto i0 = w.add_ifd();
    w.ints(i0, 10, 3, {7, 9});
    w.ints(i0, 11, 3, {1, 2, 3});
    auto bytes = w.bytes();
    const Tiff t = view(bytes);
    EXPECT_EQ(t.little_endian, le);
    auto ifd = t.ifd_at(t.first_ifd);
    ASSERT_TRUE(ifd);
    const IfdEntry& two = ifd->entries[0];
    const IfdEntry& three = ifd->entries[1];
    EXPECT_EQ(two.value_at, t.first_ifd + 2 + 8);
    EXPECT_NE(three.value_at, t.first_ifd + 2 + 12 + 8);
    EXPECT_EQ(t.uints(two), (std::vector<std::uint32_t>{7, 9}));
    EXPECT_EQ(t.uints(three), (std::vector<std::uint32_t>{1, 2, 3}));
  }
}

TEST(RawTiff, WalkOrderAndLoops) {
  TiffWriter w;
  const auto ifd0 = w.add_ifd();
  const auto a = w.add_ifd();
  const auto b = w.add_ifd();
  const auto e = w.add_ifd();
  const auto ifd1 = w.add_ifd();
  for (std::size_t i : {ifd0, a, b, e, ifd1}) w.ints(i, 1, 3, {static_cast<std::int64_t>(i)});
  w.ifd_offsets(ifd0, 330, {a, b});
  w.ifd_offsets(ifd0, 34665, {e});
  w.link_next(ifd0, ifd1);
  w.link_next(ifd1, ifd0);  // back to the start: visited once
  auto bytes = w.bytes();
  const auto ifds = view(bytes).all_ifds();
  std::vector<std::uint64_t> got;
  for (const Ifd& i : ifds) got.push_back(i.offset);
  EXPECT_EQ(got, (std::vector<std::uint64_t>{w.ifd_offset(ifd0), w.ifd_offset(e), w.ifd_offset(a),
                                              w.ifd_offset(b), w.ifd_offset(ifd1)}));
}

TEST(RawTiff, WalkStopsAfterSixtyFourOffsets) {
  TiffWriter w;
  std::size_t prev = w.add_ifd();
  w.ints(prev, 1, 3, {0});
  for (int i = 1; i < 100; ++i) {
    const auto next = w.add_ifd();
    w.ints(next, 1, 3, {i});
    w.link_next(prev, next);
    prev = next;
  }
  auto bytes = w.bytes();
  EXPECT_EQ(view(bytes).all_ifds().size(), 64u);
}

TEST(RawTiff, TypedReads) {
  TiffWriter w(false);
  const auto i = w.add_ifd();
  w.ints(i, 1, 8, {-1});                    // SSHORT -1
  w.rationals(i, 2, 5, {{3, 0}});           // RATIONAL 3/0
  w.rationals(i, 3, 5, {{3, 2}});           // RATIONAL 3/2
  w.rationals(i, 4, 10, {{-3, 2}});         // SRATIONAL -3/2
  w.ints(i, 5, 9, {5});                     // SLONG 5
  w.floats(i, 6, {0.25f});
  w.doubles(i, 7, {-2.5});
  w.ints(i, 8, 16, {7});                    // LONG8: neither uint nor float
  w.ints(i, 9, 6, {-2});                    // SBYTE -2
  w.ints(i, 10, 13, {70000});               // IFD
  w.floats(i, 11, {std::numeric_limits<float>::infinity()});
  auto bytes = w.bytes();
  const Tiff t = view(bytes);
  const Ifd ifd = *t.ifd_at(t.first_ifd);
  const auto at = [&](std::uint16_t tag) { return *ifd.find(tag); };
  EXPECT_FALSE(t.uint(at(1), 0));
  EXPECT_EQ(t.float_at(at(1), 0), -1.0);
  EXPECT_FALSE(t.uint(at(2), 0));
  EXPECT_FALSE(t.float_at(at(2), 0));
  EXPECT_FALSE(t.uint(at(3), 0));
  EXPECT_EQ(t.float_at(at(3), 0), 1.5);
  EXPECT_EQ(t.float_at(at(4), 0), -1.5);
  EXPECT_EQ(t.uint(at(5), 0), 5u);
  EXPECT_EQ(t.float_at(at(6), 0), 0.25);
  EXPECT_FALSE(t.uint(at(6), 0));
  EXPECT_EQ(t.float_at(at(7), 0), -2.5);
  EXPECT_FALSE(t.uint(at(8), 0));
  EXPECT_FALSE(t.float_at(at(8), 0));
  EXPECT_FALSE(t.uint(at(9), 0));
  EXPECT_EQ(t.float_at(at(9), 0), -2.0);
  EXPECT_EQ(t.uint(at(10), 0), 70000u);
  EXPECT_FALSE(t.float_at(at(11), 0));
  EXPECT_FALSE(t.uint(at(5), 1));  // past the count
  EXPECT_EQ(t.tag_floats(ifd.entries, 3), (std::vector<double>{1.5}));
  EXPECT_TRUE(t.tag_floats(ifd.entries, 2).empty());
  EXPECT_TRUE(t.tag_floats(ifd.entries, 99).empty());
}

TEST(RawTiff, ListsAreAllOrNothing) {
  TiffWriter w;
  const auto i = w.add_ifd();
  w.ints(i, 1, 4, {1, 2, 3, 4, 5});
  auto bytes = w.bytes();
  const Tiff whole = view(bytes);
  const IfdEntry e = *whole.ifd_at(whole.first_ifd)->find(1);
  EXPECT_EQ(whole.uints(e).size(), 5u);
  // Cut the data inside the third value.
  bytes.resize(e.value_at + 9);
  const Tiff cut = view(bytes);
  EXPECT_TRUE(cut.uints(e).empty());
  EXPECT_FALSE(cut.raw(e));
  EXPECT_EQ(cut.uint(e, 1), 2u);
  IfdEntry none = e;
  none.count = 0;
  EXPECT_TRUE(whole.uints(none).empty());
  IfdEntry unknown = e;
  unknown.type = 14;
  ASSERT_TRUE(whole.raw(unknown));
  EXPECT_TRUE(whole.raw(unknown)->empty());
}

TEST(RawTiff, AsciiText) {
  struct Case {
    std::string value;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {std::string("  NIKON CORPORATION\0\0more", 26), "NIKON CORPORATION"},
      {std::string("  \0 \0", 5), std::nullopt},
      {"Cam\xFF" "era", "Cam\xEF\xBF\xBD" "era"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    TiffWriter w;
    const auto i = w.add_ifd();
    w.ascii(i, 271, c.value);
    auto bytes = w.bytes();
    const Tiff t = view(bytes);
    const Ifd ifd = *t.ifd_at(t.first_ifd);
    EXPECT_EQ(t.tag_ascii(ifd.entries, 271), c.text) << c.value;
    EXPECT_FALSE(t.tag_ascii(ifd.entries, 272));
  }
}

TEST(RawTiff, MakeFromTheFirstIfdThatHasIt) {
  TiffWriter w;
  const auto i0 = w.add_ifd();
  const auto i1 = w.add_ifd();
  w.ints(i0, 1, 3, {1});
  w.ascii(i1, 271, "Maker");
  w.link_next(i0, i1);
  auto bytes = w.bytes();
  const Tiff t = view(bytes);
  EXPECT_EQ(t.first_ascii(t.all_ifds(), 271), "Maker");
}

TEST(RawTiff, OffsetsNearTheTopNeverWrap) {
  auto bytes = hand_ifd(1, 1);
  const Tiff t = view(bytes);
  EXPECT_FALSE(t.ifd_at(UINT64_MAX));
  EXPECT_FALSE(t.ifd_at(UINT64_MAX - 1));
  IfdEntry e{UINT64_MAX - 2, 4, 1, 4};
  EXPECT_FALSE(t.uint(e, 3));
  EXPECT_FALSE(t.float_at(e, 1));
  EXPECT_FALSE(t.raw(e));
}

}  // namespace
}  // namespace marblewick_raw::tiff
