#include "libs/psd/filter_effects.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace marblewick_psd::filter_effects {
namespace {

using io::Bytes;

EffectsPlane raw_plane(Bytes data) {
  return EffectsPlane{compression::Compression::from_code(0), std::move(data)};
}

// One stored item without its mask flag: id, version, L, the rectangle
// (0, 0, 1, 2), depth 8, `max_channels` and the given entries.
Bytes item_bytes(std::string_view id, std::uint32_t max_channels, const Bytes& entries,
                 std::size_t extra = 0) {
  Bytes out;
  io::put_u8(out, static_cast<std::uint8_t>(id.size()));
  for (char c : id) out.push_back(static_cast<std::uint8_t>(c));
  io::put_u32(out, 1);
  io::put_u64(out, 24 + entries.size() + extra);
  for (std::int32_t v : {0, 0, 1, 2}) io::put_i32(out, v);
  io::put_u32(out, 8);
  io::put_u32(out, max_channels);
  io::put_bytes(out, entries);
  out.resize(out.size() + extra, 0);
  return out;
}

// Entries of `count` unwritten planes.
Bytes empty_entries(std::uint32_t count) { return Bytes(std::size_t{count} * 4, 0); }

Bytes body(std::uint32_t version, const std::vector<Bytes>& groups, const Bytes& tail = {}) {
  Bytes out;
  io::put_u32(out, version);
  for (const Bytes& g : groups) {
    io::put_u64(out, g.size());
    io::put_bytes(out, g);
    out.resize(out.size() + io::padding_for(g.size(), 4), 0);
  }
  io::put_bytes(out, tail);
  return out;
}

TEST(FilterEffects, WritesTheFixedLayout) {
  FilterEffectsItem item;
  item.id = "ab";
  item.version = 7;
  item.rect = {1, 2, 3, 4};
  item.depth = 8;
  item.max_channels = 0;
  item.planes = {raw_plane({0xAA}), std::nullopt};
  FilterEffects fx{2, {item}};
  const Bytes expected = {
      0, 0, 0, 2,                // version
      0, 0, 0, 0, 0, 0, 0, 59,   // group length
      2, 'a', 'b', 0, 0, 0, 7,   // id, item version
      0, 0, 0, 0, 0, 0, 0, 43,   // item length
      0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4,  // rectangle
      0, 0, 0, 8, 0, 0, 0, 0,    // depth, max channels
      0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0xAA,  // written plane: length 3, raw
      0, 0, 0, 0,                // unwritten plane
      0,                         // no mask
      0,                         // alignment of 59
  };
  EXPECT_EQ(fx.to_bytes(), expected);
  const auto back = FilterEffects::parse(expected);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, fx);
}

TEST(FilterEffects, RoundTripsItemsPlanesAndMasksByteForByte) {
  FilterEffectsItem a;
  a.id = "f\xC3\xA9x";
  a.version = 3;
  a.rect = {-5, -6, 70, 80};
  a.depth = 16;
  a.max_channels = 3;
  a.planes = {raw_plane({1, 2, 3}), std::nullopt,
              EffectsPlane{compression::Compression::from_code(1), {0, 0, 0, 2, 0xFF, 9}},
              EffectsPlane{compression::Compression::from_code(9), {}}, std::nullopt};
  a.mask = FilterEffectsItem::Mask{{0, 0, 1, 1},
                                   EffectsPlane{compression::Compression::from_code(2), {7}}};
  FilterEffectsItem b;
  b.id = "";
  b.max_channels = 64;
  b.planes.resize(66);
  b.planes[65] = raw_plane({4});
  const FilterEffects fx{3, {a, b}};
  const Bytes bytes = fx.to_bytes();
  const auto back = FilterEffects::parse(bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, fx);
  EXPECT_EQ(back->to_bytes(), bytes);
}

TEST(FilterEffects, VersionsGroupsAndTrailingBytes) {
  const Bytes one = item_bytes("one", 0, empty_entries(2));
  Bytes one_no_mask = one;
  one_no_mask.push_back(0);
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t items;
  };
  const std::vector<Case> cases = {
      {"version 1", body(1, {one}), 1},
      {"version 2", body(2, {one}), 1},
      {"version 3 with an empty group", body(3, {{}}), 0},
      {"two groups", body(1, {one, one_no_mask}), 2},
      {"three zero bytes after the last group", body(1, {one}, {0, 0, 0}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fx = FilterEffects::parse(c.bytes);
    ASSERT_TRUE(fx) << fx.error().message();
    EXPECT_EQ(fx->items.size(), c.items);
  }
  EXPECT_EQ(FilterEffects{}.to_bytes(), (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(FilterEffects, ItemsAtTheEndOfTheirGroupHaveNoMaskFlag) {
  const auto fx = FilterEffects::parse(body(1, {item_bytes("x", 0, empty_entries(2))}));
  ASSERT_TRUE(fx);
  ASSERT_EQ(fx->items.size(), 1u);
  const FilterEffectsItem& item = fx->items[0];
  EXPECT_EQ(item.id, "x");
  EXPECT_EQ(item.rect, (layer::Rect{0, 0, 1, 2}));
  EXPECT_EQ(item.planes, (std::vector<std::optional<EffectsPlane>>(2)));
  EXPECT_FALSE(item.mask);
}

TEST(FilterEffects, PlanesOfLengthTwoHaveNoData) {
  Bytes entries = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1};
  io::put_bytes(entries, empty_entries(1));
  const auto fx = FilterEffects::parse(body(1, {item_bytes("p", 0, entries)}));
  ASSERT_TRUE(fx) << fx.error().message();
  ASSERT_TRUE(fx->items[0].planes[0]);
  EXPECT_EQ(*fx->items[0].planes[0], (EffectsPlane{compression::Compression::from_code(1), {}}));
}

TEST(FilterEffects, IdsAreCutTo255BytesAndRepairedOnReading) {
  FilterEffectsItem item;
  item.id = std::string(300, 'i');
  item.planes.resize(2);
  const Bytes bytes = FilterEffects{1, {item}}.to_bytes();
  EXPECT_EQ(bytes[12], 255);
  const auto back = FilterEffects::parse(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->items[0].id, std::string(255, 'i'));

  const auto bad = FilterEffects::parse(body(1, {item_bytes("a\xFF", 0, empty_entries(2))}));
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->items[0].id, "a\xEF\xBF\xBD");
}

TEST(FilterEffects, ReadErrors) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  Bytes plane_of_one = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  Bytes plane_past_its_item = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0};
  Bytes group_past_the_data = body(1, {});
  io::put_u64(group_past_the_data, 10);
  group_past_the_data.resize(group_past_the_data.size() + 4);
  Bytes item_past_its_group = item_bytes("l", 0, empty_entries(2));
  item_past_its_group.resize(item_past_its_group.size() - 1);
  Bytes mask_cut = item_bytes("m", 0, empty_entries(2));
  io::put_u8(mask_cut, 1);
  io::put_i32(mask_cut, 0);
  Bytes mask_plane_cut = item_bytes("m", 0, empty_entries(2));
  io::put_u8(mask_plane_cut, 1);
  for (int i = 0; i < 4; ++i) io::put_i32(mask_plane_cut, 0);
  io::put_u64(mask_plane_cut, 5);
  // Offsets inside a group count from the group's first byte.
  const std::vector<Case> cases = {
      {"nothing", {}, "unexpected end of data at offset 0 (needed 4 more bytes)"},
      {"three bytes", {0, 0, 0}, "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"version 0", {0, 0, 0, 0}, "invalid data: filter effects version 0"},
      {"version 4", body(4, {{}}), "invalid data: filter effects version 4"},
      {"no group length", {0, 0, 0, 1, 0, 0, 0, 0},
       "unexpected end of data at offset 4 (needed 4 more bytes)"},
      {"group longer than the data", group_past_the_data,
       "unexpected end of data at offset 12 (needed 6 more bytes)"},
      {"65 channels", body(1, {item_bytes("c", 65, empty_entries(67))}),
       "limit exceeded: filter effects: too many channels"},
      {"one entry short", body(1, {item_bytes("e", 1, empty_entries(2))}),
       "unexpected end of data at offset 32 (needed 4 more bytes)"},
      {"one extra byte", body(1, {item_bytes("name", 0, empty_entries(2), 1)}),
       "invalid data: filter effects item name: 1 unexpected bytes"},
      {"item longer than its group", body(1, {item_past_its_group}),
       "unexpected end of data at offset 14 (needed 1 more bytes)"},
      {"plane of length 1", body(1, {item_bytes("p", 1, plane_of_one)}),
       "invalid data: filter effects: plane shorter than its compression field"},
      {"plane past its item", body(1, {item_bytes("p", 0, plane_past_its_item)}),
       "unexpected end of data at offset 36 (needed 7 more bytes)"},
      {"cut mask rectangle", body(1, {mask_cut}),
       "unexpected end of data at offset 51 (needed 4 more bytes)"},
      {"cut mask plane", body(1, {mask_plane_cut}),
       "unexpected end of data at offset 71 (needed 5 more bytes)"},
      {"three bytes after the data, one not zero", body(1, {{}}, {0, 1, 0}),
       "invalid data: filter effects: 3 unexpected bytes after the data"},
      {"five zero bytes after the data", body(1, {{}}, {0, 0, 0, 0, 0}),
       "invalid data: filter effects: 5 unexpected bytes after the data"},
      {"second group longer than the data", body(1, {{}}, {0, 0, 0, 0, 0, 0, 0, 1}),
       "unexpected end of data at offset 20 (needed 1 more bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fx = FilterEffects::parse(c.bytes);
    ASSERT_FALSE(fx);
    EXPECT_EQ(fx.error().message(), c.message);
  }
}

TEST(FilterEffects, DecodedMask) {
  FilterEffectsItem item;
  item.depth = 8;
  EXPECT_FALSE(item.decoded_mask());

  item.mask = FilterEffectsItem::Mask{{10, 20, 12, 23}, raw_plane({1, 2, 3, 4, 5, 6})};
  const auto mask = item.decoded_mask();
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->rect, item.mask->rect);
  EXPECT_EQ(mask->samples, (Bytes{1, 2, 3, 4, 5, 6}));

  struct Case {
    const char* what;
    layer::Rect rect;
    std::uint32_t depth;
  };
  const std::vector<Case> none = {
      {"400000 wide", {0, 0, 1, 400000}, 8},
      {"negative height", {5, 0, 4, 1}, 8},
      {"sides that overflow 32 bits", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 8},
      {"depth above 65535", {0, 0, 2, 3}, 65536},
      {"more samples than its data", {0, 0, 3, 3}, 8},
  };
  for (const auto& c : none) {
    SCOPED_TRACE(c.what);
    item.mask->rect = c.rect;
    item.depth = c.depth;
    EXPECT_FALSE(item.decoded_mask());
  }
}

}  // namespace
}  // namespace marblewick_psd::filter_effects
