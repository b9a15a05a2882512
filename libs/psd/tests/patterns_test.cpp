#include "libs/psd/patterns.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libs/psd/tests/preset_support.hpp"

namespace marblewick_psd::patterns {
namespace {

using error::PsdError;
using io::Bytes;
using preset_test::expect_error;

struct Entry {
  std::uint32_t written = 1;
  std::uint32_t pixel_depth = 8;
  std::array<std::int32_t, 4> rect{0, 0, 1, 1};  // top, left, bottom, right
  std::uint16_t depth = 8;
  std::uint8_t comp = 0;
  Bytes data{0x7F};
  std::optional<std::uint32_t> len = std::nullopt;  // the stored length, when not data + 23
};

struct Rec {
  std::uint32_t version = 1;
  std::uint32_t mode = 1;
  std::u16string name = u"p";
  std::string id = "id";
  std::optional<Bytes> table;
  std::optional<std::uint32_t> filler;
  std::uint32_t list_version = 3;
  std::array<std::int32_t, 4> rect{0, 0, 1, 1};
  std::uint32_t count = 1;
  std::vector<Entry> entries{Entry{}};
};

void put_rect(Bytes& out, const std::array<std::int32_t, 4>& r) {
  for (std::int32_t v : r) io::put_i32(out, v);
}

Bytes record(const Rec& r) {
  Bytes body;
  put_rect(body, r.rect);
  io::put_u32(body, r.count);
  for (const Entry& e : r.entries) {
    io::put_u32(body, e.written);
    if (e.written == 0) continue;
    const std::uint32_t len = e.len.value_or(static_cast<std::uint32_t>(e.data.size() + 23));
    io::put_u32(body, len);
    if (len == 0) continue;
    io::put_u32(body, e.pixel_depth);
    put_rect(body, e.rect);
    io::put_u16(body, e.depth);
    io::put_u8(body, e.comp);
    io::put_bytes(body, e.data);
  }
  Bytes out;
  io::put_u32(out, r.version);
  io::put_u32(out, r.mode);
  io::put_u32(out, 0);
  preset_test::put_units32(out, r.name, static_cast<std::uint32_t>(r.name.size()));
  io::put_u8(out, static_cast<std::uint8_t>(r.id.size()));
  preset_test::put_text(out, r.id);
  if (r.table) io::put_bytes(out, *r.table);
  if (r.filler) io::put_u32(out, *r.filler);
  io::put_u32(out, r.list_version);
  io::put_u32(out, static_cast<std::uint32_t>(body.size()));
  io::put_bytes(out, body);
  return out;
}

PsdResult<PsdPattern> read(const Bytes& bytes, PatternBudgets budgets = {}) {
  io::Reader r(bytes);
  return read_pattern(r, budgets);
}

Bytes ramp(std::size_t n, std::uint8_t seed) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
  return out;
}

PsdPattern pattern(std::uint32_t mode, std::uint32_t w, std::uint32_t h, std::uint16_t depth,
                   bool alpha) {
  PsdPattern p;
  p.name = "Pattern \u00e9\U0001F600";
  p.id = "a1b2-c3";
  p.mode = mode;
  p.width = w;
  p.height = h;
  p.depth = depth;
  const std::size_t row = depth == 1 ? (w + 7) / 8 : w * depth / 8;
  for (std::uint32_t i = 0; i < mode_plane_count(mode); ++i)
    p.planes.push_back(ramp(row * h, static_cast<std::uint8_t>(i * 31)));
  if (depth == 1)
    for (auto& plane : p.planes)
      for (std::size_t y = 0; y < h; ++y)
        plane[(y + 1) * row - 1] &= static_cast<std::uint8_t>(0xFF << ((8 - w % 8) % 8));
  if (alpha) p.alpha = Bytes(row * h, 0xC0);
  if (mode == 2) p.color_table = ramp(768, 3);
  return p;
}

TEST(Patterns, EveryModeAndDepthRoundTripsThroughBlocksAndFiles) {
  const std::vector<PsdPattern> all = {
      pattern(1, 5, 3, 8, false),  pattern(3, 4, 4, 8, true),  pattern(4, 3, 2, 16, false),
      pattern(2, 6, 1, 8, false),  pattern(9, 2, 2, 32, true), pattern(0, 10, 3, 1, false),
      pattern(8, 40, 2, 8, false),
  };
  const auto block = write_pattern_block(all);
  ASSERT_TRUE(block) << block.error().message();
  PatternBudgets budgets;
  const auto back = parse_pattern_block_with(*block, budgets);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, all);
  const auto file = write_pat_file(all);
  ASSERT_TRUE(file);
  const auto from_file = parse_pat_file(*file);
  ASSERT_TRUE(from_file) << from_file.error().message();
  EXPECT_EQ(*from_file, all);
}

TEST(Patterns, WritesTheRecordLayout) {
  PsdPattern p;
  p.name = "ab";
  p.id = "x";
  p.mode = 1;
  p.width = 2;
  p.height = 1;
  p.depth = 8;
  p.planes = {{5, 5}};
  Bytes out;
  ASSERT_TRUE(write_pattern(p, out));
  Bytes expected;
  io::put_u32(expected, 1);
  io::put_u32(expected, 1);
  io::put_u16(expected, 1);  // height, then width
  io::put_u16(expected, 2);
  preset_test::put_units32(expected, u"ab", 3);
  io::put_u16(expected, 0);
  io::put_u8(expected, 1);
  preset_test::put_text(expected, "x");
  io::put_u32(expected, 3);
  Bytes body;
  put_rect(body, {0, 0, 1, 2});
  io::put_u32(body, 24);
  // The channel: RLE at depth 8, one 2-byte row count and a run of two.
  const Bytes rle = {0, 2, 0xFF, 5};
  io::put_u32(body, 1);
  io::put_u32(body, static_cast<std::uint32_t>(rle.size() + 23));
  io::put_u32(body, 8);
  put_rect(body, {0, 0, 1, 2});
  io::put_u16(body, 8);
  io::put_u8(body, 1);
  io::put_bytes(body, rle);
  body.resize(body.size() + 23 * 4 + 4 + 4, 0);  // empty slots, user and sheet masks
  io::put_u32(expected, static_cast<std::uint32_t>(body.size()));
  io::put_bytes(expected, body);
  EXPECT_EQ(out, expected);
}

TEST(Patterns, ChannelRecordsAreRawExceptAtDepth8) {
  for (const std::uint16_t depth : {1, 16, 32}) {
    const compression::PlaneLayout layout{1, 8, 1, depth, false};
    const Bytes plane(layout.decoded_len().value(), 0xAB);
    Bytes out;
    ASSERT_TRUE(write_pattern_channel(depth, layout, plane, out));
    EXPECT_EQ(out[30], 0) << depth;  // compression byte
    EXPECT_EQ(Bytes(out.begin() + 31, out.end()), plane);
    EXPECT_EQ(out[7], plane.size() + 23);
  }
  const compression::PlaneLayout layout{1, 100, 1, 8, false};
  Bytes out;
  ASSERT_TRUE(write_pattern_channel(8, layout, Bytes(100, 1), out));
  EXPECT_EQ(out[30], 1);
  EXPECT_EQ(out.size(), 31u + 2 + 2);  // a row count and one run of 100
}

TEST(Patterns, WriterRefusesSizesTheReaderRefuses) {
  for (const auto& [w, h] : {std::pair{0u, 1u}, {1u, 0u}, {30001u, 1u}, {1u, 30001u}}) {
    PsdPattern p = pattern(1, 1, 1, 8, false);
    p.width = w;
    p.height = h;
    Bytes out{9};
    const auto res = write_pattern(p, out);
    expect_error(res, PsdError::LimitExceeded, "limit exceeded: pattern size", "size");
    EXPECT_EQ(out, Bytes{9});
  }
  PsdPattern wrong = pattern(1, 2, 2, 8, false);
  wrong.planes[0].pop_back();
  Bytes out;
  EXPECT_FALSE(write_pattern(wrong, out));
  EXPECT_TRUE(out.empty());
}

TEST(Patterns, IndexedPatternReadsWithAndWithoutFiller) {
  Rec r;
  r.mode = 2;
  r.table = ramp(768, 9);
  const auto plain = read(record(r));
  ASSERT_TRUE(plain) << plain.error().message();
  EXPECT_EQ(plain->color_table, ramp(768, 9));
  r.filler = 0;
  const auto filled = read(record(r));
  ASSERT_TRUE(filled) << filled.error().message();
  EXPECT_EQ(*filled, *plain);
  // A filler of 3 is the list version itself: the real version word then
  // reads as the body length.
  r.filler = 3;
  EXPECT_FALSE(read(record(r)));
}

TEST(Patterns, SmallerChannelIsPaddedWithZerosAndChargesThePaddedBudget) {
  Rec r;
  r.rect = {10, 20, 13, 24};  // 4 x 3
  r.entries = {Entry{.rect = {11, 21, 13, 23}, .data = {1, 2, 3, 4}}};
  PatternBudgets budgets{1000, 1000};
  const Bytes bytes = record(r);
  io::Reader reader(bytes);
  const auto p = read_pattern(reader, budgets);
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->planes[0], (Bytes{0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0}));
  EXPECT_EQ(budgets.decoded, 1000u - 12);
  EXPECT_EQ(budgets.padded, 1000u - 12);
  EXPECT_TRUE(reader.at_end());
}

TEST(Patterns, DepthOnePlanesClearTheUnusedLowBits) {
  Rec r;
  r.mode = 0;
  r.rect = {0, 0, 2, 10};
  r.entries = {Entry{.pixel_depth = 1, .rect = {0, 0, 2, 10}, .depth = 1, .data = {0xAA, 0xFF, 0x55, 0xFF}}};
  const auto p = read(record(r));
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->planes[0], (Bytes{0xAA, 0xC0, 0x55, 0xC0}));
  // Placed at x = 3 inside a wider pattern, bits move across bytes.
  r.rect = {0, 0, 1, 16};
  r.entries = {Entry{.pixel_depth = 1, .rect = {0, 3, 1, 13}, .depth = 1, .data = {0xFF, 0xC0}}};
  const auto placed = read(record(r));
  ASSERT_TRUE(placed) << placed.error().message();
  EXPECT_EQ(placed->planes[0], (Bytes{0x1F, 0xF8}));
}

TEST(Patterns, ChannelsBeyondTheModeBecomeAlphaOrAreDropped) {
  Rec r;
  r.mode = 3;
  r.count = 5;
  r.entries.clear();
  for (std::uint8_t i = 0; i < 5; ++i) r.entries.push_back(Entry{.data = {i}});
  const auto five = read(record(r));
  ASSERT_TRUE(five) << five.error().message();
  EXPECT_EQ(five->planes, (std::vector<Bytes>{{0}, {1}, {2}}));
  EXPECT_EQ(five->alpha, Bytes{3});
  r.entries.resize(2);
  expect_error(read(record(r)), PsdError::InvalidData,
               "invalid data: pattern has fewer channels than its colour mode", "two of RGB");
}

TEST(Patterns, EmptyEntriesAreSkippedAndAShortBodyEndsTheList) {
  Rec r;
  r.count = 3;  // five slots, only three present
  r.entries = {Entry{.written = 0}, Entry{.len = 0}, Entry{.data = {9}}};
  const auto p = read(record(r));
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->planes[0], Bytes{9});
}

TEST(Patterns, SideLimitsAtTheEdgeAndOnePast) {
  // 30000 passes the size test and meets the small decoded budget next.
  for (const auto& rect : {std::array<std::int32_t, 4>{0, 0, 30000, 1}, {0, 0, 1, 30000}}) {
    Rec r;
    r.rect = rect;
    expect_error(read(record(r), {100, 100}), PsdError::LimitExceeded,
                 "limit exceeded: pattern data exceeds MAX_DECODED_BYTES", "30000");
  }
  for (const auto& rect : {std::array<std::int32_t, 4>{0, 0, 30001, 1}, {0, 0, 1, 30001},
                           {0, 0, 0, 1}, {5, 0, 4, 1}}) {
    Rec r;
    r.rect = rect;
    expect_error(read(record(r)), PsdError::LimitExceeded, "limit exceeded: pattern size", "side");
  }
}

TEST(Patterns, ReaderErrorTable) {
  auto with = [](auto change) {
    Rec r;
    change(r);
    return record(r);
  };
  const Bytes good = record(Rec{});
  const std::vector<preset_test::ErrorRow> rows = {
      {"version", with([](Rec& r) { r.version = 2; }), PsdError::InvalidData,
       "invalid data: pattern version 2"},
      {"list version", with([](Rec& r) { r.list_version = 4; }), PsdError::InvalidData,
       "invalid data: virtual memory array list version 4"},
      {"channel count", with([](Rec& r) { r.count = 65; }), PsdError::LimitExceeded,
       "limit exceeded: pattern channel count"},
      {"short entry", with([](Rec& r) { r.entries[0].len = 22; }), PsdError::InvalidData,
       "invalid data: short virtual memory array"},
      {"depth", with([](Rec& r) {
         r.entries[0].depth = 4;
         r.entries[0].pixel_depth = 0x10004;
       }),
       PsdError::InvalidData, "invalid data: pattern depth 4"},
      {"mixed depths", with([](Rec& r) {
         r.count = 2;
         r.entries.push_back(Entry{.pixel_depth = 16, .depth = 16, .data = {0, 0}});
       }),
       PsdError::InvalidData, "invalid data: pattern channels have different depths"},
      {"outside", with([](Rec& r) { r.entries[0].rect = {0, 0, 1, 2}; }), PsdError::InvalidData,
       "invalid data: pattern channel rectangle falls outside pattern rectangle"},
      {"inverted", with([](Rec& r) {
         r.rect = {0, 0, 4, 4};
         r.entries[0].rect = {2, 0, 1, 4};
       }),
       PsdError::InvalidData, "invalid data: pattern channel rectangle falls outside pattern rectangle"},
      {"raw too short", with([](Rec& r) {
         r.rect = {0, 0, 1, 2};
         r.entries[0].rect = {0, 0, 1, 2};
       }),
       PsdError::LimitExceeded, "limit exceeded: pattern channel exceeds its input-derived size limit"},
      {"rle too short", with([](Rec& r) {
         r.rect = {0, 0, 1, 65};
         r.entries[0].rect = {0, 0, 1, 65};
         r.entries[0].comp = 1;
       }),
       PsdError::LimitExceeded, "limit exceeded: pattern channel exceeds its input-derived size limit"},
      {"zip code", with([](Rec& r) { r.entries[0].comp = 2; }), PsdError::Unsupported,
       "unsupported: compression method 2"},
      {"entry data cut", with([](Rec& r) { r.entries[0].len = 33; }), PsdError::UnexpectedEof,
       "unexpected end of data at offset 51 (needed 9 more bytes)"},
      {"body cut", Bytes(good.begin(), good.end() - 1), PsdError::UnexpectedEof,
       "unexpected end of data at offset 29 (needed 1 more bytes)"},
      {"name cut", Bytes(good.begin(), good.begin() + 17), PsdError::UnexpectedEof,
       "unexpected end of data at offset 16 (needed 1 more bytes)"},
  };
  for (const auto& row : rows) expect_error(read(row.bytes), row.kind, row.message, row.name);

  // The name limit is checked before the units are looked for.
  Bytes long_name;
  io::put_u32(long_name, 1);
  io::put_u32(long_name, 1);
  io::put_u32(long_name, 0);
  io::put_u32(long_name, 65537);
  expect_error(read(long_name), PsdError::LimitExceeded, "limit exceeded: pattern name length",
               "name");
}

TEST(Patterns, BudgetsRefuseAndKeepWhatWasCharged) {
  Rec r;
  r.rect = {0, 0, 2, 2};
  r.entries[0].rect = {0, 0, 1, 1};
  PatternBudgets decoded{3, 100};
  const Bytes bytes = record(r);
  io::Reader r1(bytes);
  expect_error(read_pattern(r1, decoded), PsdError::LimitExceeded,
               "limit exceeded: pattern data exceeds MAX_DECODED_BYTES", "decoded");
  PatternBudgets padded{100, 3};
  io::Reader r2(bytes);
  expect_error(read_pattern(r2, padded), PsdError::LimitExceeded,
               "limit exceeded: padded pattern channels exceed MAX_PADDED_PATTERN_BYTES", "padded");
  EXPECT_EQ(padded.decoded, 96u);
}

TEST(Patterns, BlockFramingEndsQuietlyAndRefusesOverruns) {
  const Bytes rec = record(Rec{});
  Bytes block;
  io::put_u32(block, static_cast<std::uint32_t>(rec.size()));
  io::put_bytes(block, rec);
  block.resize(block.size() + io::padding_for(rec.size(), 4), 0);
  for (const Bytes& tail : {Bytes{}, Bytes{1, 2, 3}, Bytes{0, 0, 0, 0, 7, 7, 7, 7, 7}}) {
    PatternBudgets budgets;
    const auto got = parse_pattern_block_with(preset_test::cat({block, tail}), budgets);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->size(), 1u);
  }
  Bytes over;
  io::put_u32(over, static_cast<std::uint32_t>(rec.size() + 1));
  io::put_bytes(over, rec);
  PatternBudgets budgets;
  expect_error(parse_pattern_block_with(over, budgets), PsdError::UnexpectedEof,
               fmt::format("unexpected end of data at offset 4 (needed 1 more bytes)"), "over");
  // Error offsets inside a record count from the record.
  Bytes bad;
  io::put_u32(bad, 4);
  io::put_u32(bad, 9);
  expect_error(parse_pattern_block_with(bad, budgets), PsdError::InvalidData,
               "invalid data: pattern version 9", "bad");
}

TEST(Patterns, PatFileHeaderAndCounts) {
  expect_error(parse_pat_file(Bytes{'8', 'B', 'P'}), PsdError::UnexpectedEof,
               "unexpected end of data at offset 0 (needed 1 more bytes)", "short");
  expect_error(parse_pat_file(Bytes{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0}),
               PsdError::InvalidSignature,
               "invalid signature [56, 66, 80, 83], expected 8BPT", "signature");
  const Bytes rec = record(Rec{});
  Bytes two;
  preset_test::put_text(two, "8BPT");
  io::put_u16(two, 7);  // the version is not checked
  io::put_u32(two, 2);
  io::put_bytes(two, rec);
  expect_error(parse_pat_file(two), PsdError::UnexpectedEof,
               fmt::format("unexpected end of data at offset {} (needed 4 more bytes)",
                           10 + rec.size()),
               "count past records");
  // A count of 200000 reads the first 100000 records and ignores the rest.
  Bytes many;
  preset_test::put_text(many, "8BPT");
  io::put_u16(many, 1);
  io::put_u32(many, 200000);
  for (int i = 0; i < 100000; ++i) io::put_bytes(many, rec);
  io::put_u32(many, 0xDEAD);
  const auto got = parse_pat_file(many);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->size(), 100000u);
}

TEST(Patterns, PlacementErrorTable) {
  using compression::PlaneLayout;
  const PlaneLayout full{1, 4, 4, 8, false};
  struct Row {
    std::string name;
    Bytes decoded;
    PlaneLayout channel;
    std::uint64_t x, y;
    PsdError::Kind kind;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"depth", Bytes(4), {1, 2, 2, 16, false}, 0, 0, PsdError::InvalidData,
       "invalid data: incompatible pattern channel layouts"},
      {"planes", Bytes(8), {2, 2, 2, 8, false}, 0, 0, PsdError::InvalidData,
       "invalid data: incompatible pattern channel layouts"},
      {"outside", Bytes(4), {1, 2, 2, 8, false}, 3, 0, PsdError::InvalidData,
       "invalid data: pattern channel rectangle falls outside pattern rectangle"},
      {"x overflow", Bytes(4), {1, 2, 2, 8, false}, ~std::uint64_t{0}, 0,
       PsdError::LimitExceeded, "limit exceeded: pattern channel x offset overflow"},
      {"y overflow", Bytes(4), {1, 2, 2, 8, false}, 0, ~std::uint64_t{0},
       PsdError::LimitExceeded, "limit exceeded: pattern channel y offset overflow"},
      {"payload", Bytes(3), {1, 2, 2, 8, false}, 1, 1, PsdError::InvalidData,
       "invalid data: pattern channel payload does not match its rectangle"},
  };
  for (const Row& r : rows)
    expect_error(place_channel_plane(r.decoded, r.channel, r.x, r.y, full), r.kind, r.message,
                 r.name);
  const auto placed = place_channel_plane({1, 2, 3, 4}, {1, 2, 2, 8, false}, 2, 1, full);
  ASSERT_TRUE(placed);
  EXPECT_EQ(*placed, (Bytes{0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace marblewick_psd::patterns
