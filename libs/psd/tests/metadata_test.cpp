#include "libs/psd/metadata.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libs/psd/descriptor.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::metadata {
namespace {

using Bytes = std::vector<std::uint8_t>;
using descriptor::Descriptor;
using descriptor::Id;
using descriptor::UnicodeString;
using descriptor::Value;
using descriptor::VersionedDescriptor;

MetadataItem item(std::array<std::uint8_t, 4> key, Bytes data) {
  return MetadataItem{{'8', 'B', 'I', 'M'}, key, false, {}, std::move(data)};
}

Bytes cust_data(Descriptor d) {
  Bytes out = VersionedDescriptor{16, std::move(d)}.to_bytes();
  if (out.size() % 2 != 0) out.push_back(0);
  return out;
}

TEST(Shmd, ParsesAndWritesItemsKeepingFlagAndPadding) {
  Bytes block;
  io::put_u32(block, 2);
  block.insert(block.end(), {'8', 'B', 'I', 'M', 'm', 'l', 's', 't', 2, 7, 8, 9});
  io::put_u32(block, 3);
  block.insert(block.end(), {1, 2, 3});
  block.insert(block.end(), {'8', 'B', 'I', 'M', 'c', 'm', 'l', 's', 0, 0, 0, 0});
  io::put_u32(block, 0);
  const auto items = parse_shmd(block);
  ASSERT_TRUE(items) << items.error().message();
  ASSERT_EQ(items->size(), 2u);
  EXPECT_TRUE((*items)[0].copy_on_sheet_duplication);
  EXPECT_EQ((*items)[0].padding, (std::array<std::uint8_t, 3>{7, 8, 9}));
  EXPECT_EQ((*items)[0].data, (Bytes{1, 2, 3}));
  Bytes expected = block;
  expected[12] = 1;  // the flag byte 2 is written as 1
  EXPECT_EQ(write_shmd(*items), expected);
}

TEST(Shmd, ReadErrors) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  Bytes promised;
  io::put_u32(promised, 2);
  promised.resize(4 + 31);
  Bytes long_data;
  io::put_u32(long_data, 1);
  long_data.resize(4 + 12);
  io::put_u32(long_data, 10);
  long_data.resize(long_data.size() + 4);
  const std::vector<Case> cases = {
      {"nothing", {}, "unexpected end of data at offset 0 (needed 4 more bytes)"},
      {"count 0 with a byte after it", {0, 0, 0, 0, 0},
       "invalid data: trailing bytes after metadata items"},
      {"two items in 31 bytes", promised,
       "unexpected end of data at offset 4 (needed 1 more bytes)"},
      {"data past the end", long_data, "unexpected end of data at offset 20 (needed 6 more bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto items = parse_shmd(c.bytes);
    ASSERT_FALSE(items);
    EXPECT_EQ(items.error().message(), c.message);
  }
  const auto empty = parse_shmd(Bytes{0, 0, 0, 0});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(LayerXmp, PutAppendsACustItemAndReplacesItsTextTheSecondTime) {
  const std::vector<MetadataItem> others = {item({'m', 'l', 's', 't'}, {1, 2})};
  const auto once = put_layer_xmp(write_shmd(others), "<x:xmpmeta/>");
  ASSERT_TRUE(once) << once.error().message();
  const auto twice = put_layer_xmp(*once, "second");
  ASSERT_TRUE(twice);
  const auto items = parse_shmd(*twice);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0], others[0]);
  const MetadataItem& cust = (*items)[1];
  EXPECT_EQ(cust.signature, (std::array<std::uint8_t, 4>{'8', 'B', 'I', 'M'}));
  EXPECT_EQ(cust.data.size() % 2, 0u);
  // One NUL unit of name, class "metadata" as a long id, one "layerXMP" item.
  const Descriptor expected =
      Descriptor{UnicodeString{{0}}, Id::long_id("metadata"), {}}.with(
          "layerXMP", Value::Text{UnicodeString::new_nul("second")});
  EXPECT_EQ(cust.data, cust_data(expected));

  const auto taken = take_layer_xmp(*twice);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->xmp, "second");
  ASSERT_TRUE(taken->rest);
  EXPECT_EQ(*taken->rest, write_shmd(others));

  // With no block at all, the new block holds just the "cust" item, and
  // taking the XMP leaves nothing.
  const auto fresh = put_layer_xmp(std::nullopt, "x");
  ASSERT_TRUE(fresh);
  const auto alone = take_layer_xmp(*fresh);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->xmp, "x");
  EXPECT_FALSE(alone->rest);
}

TEST(LayerXmp, TakeKeepsOtherDescriptorItemsAndSkipsUnreadableCustItems) {
  const Descriptor with_other = Descriptor{{}, Id::long_id("metadata"), {}}
                                    .with("layerXMP", Value::Text{UnicodeString::new_nul("a")})
                                    .with("layerTime", Value::Double{1.5});
  const std::vector<MetadataItem> items = {item({'c', 'u', 's', 't'}, {0, 0, 0, 15}),
                                           item({'c', 'u', 's', 't'}, cust_data(with_other))};
  const auto taken = take_layer_xmp(write_shmd(items));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->xmp, "a");
  ASSERT_TRUE(taken->rest);
  const auto rest = parse_shmd(*taken->rest);
  ASSERT_TRUE(rest);
  ASSERT_EQ(rest->size(), 2u);
  EXPECT_EQ((*rest)[0], items[0]);
  EXPECT_EQ((*rest)[1].data,
            cust_data(Descriptor{{}, Id::long_id("metadata"), {}}.with("layerTime",
                                                                     Value::Double{1.5})));

  // A "layerXMP" that is not text answers nothing, even with a later text.
  const std::vector<MetadataItem> not_text = {
      item({'c', 'u', 's', 't'}, cust_data(Descriptor{{}, Id::long_id("metadata"), {}}.with(
                                     "layerXMP", Value::Integer{1}))),
      item({'c', 'u', 's', 't'}, cust_data(with_other))};
  EXPECT_FALSE(take_layer_xmp(write_shmd(not_text)));
  EXPECT_FALSE(take_layer_xmp(Bytes{0, 0, 0, 1}));
  EXPECT_FALSE(take_layer_xmp(write_shmd(std::vector<MetadataItem>{})));

  // Putting into an unreadable "cust" item fails with the reader's error.
  const auto bad = put_layer_xmp(write_shmd(items), "x");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "invalid data: descriptor version 15, expected 16");
}

}  // namespace
}  // namespace marblewick_psd::metadata
