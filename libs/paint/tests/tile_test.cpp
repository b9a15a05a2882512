#include "libs/paint/tile.hpp"

#include "libs/base/json/entry.hpp"

#include <gtest/gtest.h>

namespace marblewick_paint::tile {
namespace {

namespace json = marblewick_base::json;

std::expected<GrayTile, std::string> read(std::string_view text) { return json::read_text<GrayTile>(text); }

TEST(GrayTile, ReadsBothDataForms) {
  for (const char* text : {R"({"width":1,"height":1,"data":"//8="})", R"({"width":1,"height":1,"data":[1]})",
                           R"([1,1,"//8="])"}) {
    auto tile = read(text);
    ASSERT_TRUE(tile) << text << ": " << tile.error();
    EXPECT_EQ(tile->samples()[0], 65535) << text;
    EXPECT_EQ(json::to_text(*tile, json::Layout::Compact), R"({"width":1,"height":1,"data":"//8="})");
  }
  auto two = read(R"({"width":2,"height":1,"data":[0.5,2],"extra":{}})");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->samples()[0], 32768);
  EXPECT_EQ(two->samples()[1], 65535);
  EXPECT_EQ(read(R"({"width":1,"height":1,"data":[-1]})")->samples()[0], 0);
  // Three bytes: one sample from the first two, the odd byte dropped.
  EXPECT_EQ(read(R"({"width":1,"height":1,"data":"AQID"})")->samples()[0], 0x0201);
  EXPECT_EQ(read("{\"width\":1,\"height\":1,\"data\":\"//\\n8 =\"}")->samples()[0], 65535);
}

TEST(GrayTile, ReadErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"width":0,"height":1,"data":""})", "tile data has 0 samples, expected 0\u00d71"},
      {R"({"width":2,"height":2,"data":[1,1,1]})", "tile data has 3 samples, expected 2\u00d72"},
      {R"({"width":1,"height":1,"data":"QQ"})", "invalid base64 in tile data"},
      {R"({"width":1,"data":"//8="})", "missing field `height`"},
  };
  for (const Case& c : cases) {
    auto tile = read(c.text);
    ASSERT_FALSE(tile) << c.text;
    EXPECT_EQ(tile.error(), c.error);
  }
  EXPECT_FALSE(read(R"({"width":1,"height":1,"data":5})"));
  EXPECT_FALSE(read(R"([1,1])"));
  EXPECT_FALSE(read(R"([1,1,"//8=",4])"));
  EXPECT_FALSE(read("7"));
}

TEST(GrayTile, Preview) {
  auto sized = [](std::uint32_t w, std::uint32_t h, std::uint32_t side) {
    auto p = GrayTile(w, h, std::vector<std::uint16_t>(std::size_t{w} * h, 1000)).preview(side);
    return std::pair{p.width, p.height};
  };
  EXPECT_EQ(sized(200, 100, 96), (std::pair{67u, 34u}));
  EXPECT_EQ(sized(97, 10, 96), (std::pair{49u, 5u}));
  EXPECT_EQ(sized(50, 20, 96), (std::pair{50u, 20u}));
  const GrayTile mean = GrayTile(2, 1, {0, 1000}).preview(0);
  ASSERT_EQ(mean.width, 1u);
  EXPECT_EQ(mean.samples()[0], 514);  // mean 500 brought to 8-bit levels
  EXPECT_EQ(GrayTile(1, 1, {1000}).preview(96).samples()[0], 1028);
  EXPECT_EQ(GrayTile().preview(96), GrayTile(1, 1, {0}));
}

TEST(Base64, Codec) {
  const std::vector<std::uint8_t> bytes{'f', 'o', 'o', 'b', 'a'};
  EXPECT_EQ(b64_encode(bytes), "Zm9vYmE=");
  EXPECT_EQ(b64_encode({}), "");
  EXPECT_EQ(b64_decode("Zm9v\r\nYmE="), bytes);
  EXPECT_EQ(b64_decode(" \t"), std::vector<std::uint8_t>{});
  EXPECT_EQ(b64_decode("Zm9vYmE"), std::nullopt);      // not a multiple of 4
  EXPECT_EQ(b64_decode("Zm9v\vYmE="), std::nullopt);   // vertical tab is not skipped
  EXPECT_EQ(b64_decode("Zm-v"), std::nullopt);
  EXPECT_EQ(b64_decode("Zg==Zg=="), (std::vector<std::uint8_t>{'f', 'f'}));  // padding in any group
}

TEST(StoredTile, FormAndEquality) {
  auto stored = json::read_text<StoredTile>(R"({"key":"ab","width":4,"height":2,"preview":[1,1,"AAA="]})");
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->full, nullptr);
  EXPECT_EQ(json::to_text(*stored, json::Layout::Compact),
            R"({"key":"ab","width":4,"height":2,"preview":{"width":1,"height":1,"data":"AAA="}})");
  EXPECT_FALSE(json::read_text<StoredTile>(R"(["ab",4,2])"));
}

}  // namespace
}  // namespace marblewick_paint::tile
