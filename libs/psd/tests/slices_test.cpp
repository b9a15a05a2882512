#include "libs/psd/slices.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "libs/psd/descriptor.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::slices {
namespace {

using Bytes = std::vector<std::uint8_t>;
using descriptor::Descriptor;
using descriptor::Id;
using descriptor::UnicodeString;
using descriptor::Value;

Descriptor object(std::string_view class_id) { return Descriptor{{}, Id::make(class_id), {}}; }

Value text(std::string_view t) {
  return Value::Text{UnicodeString::new_nul(t)};
}

Value enumerated(std::string_view type, std::string_view value) {
  return Value::Enum{Id::make(type), Id::make(value)};
}

SliceRecord user_slice(std::uint32_t id) {
  SliceRecord s;
  s.slice_id = id;
  s.group_id = 1;
  s.origin = 2;
  s.name = "slice \u00e9";
  s.slice_type = 1;
  s.bounds = {1, 2, 30, 40};
  s.url = "https://example.com/";
  s.target = "_blank";
  s.message = "msg";
  s.alt_tag = "alt";
  s.cell_text_is_html = true;
  s.cell_text = "<b>x</b>";
  s.horizontal_alignment = 3;
  s.vertical_alignment = 4;
  s.color = {255, 10, 20, 30};
  return s;
}

TEST(SlicesResource, Version6RoundTripsRecordsOfEveryOrigin) {
  SlicesResource res;
  res.bounds = {0, 0, 100, 200};
  res.group_name = "page";
  SliceRecord layer = user_slice(2);
  layer.origin = 1;
  layer.layer_id = 77;
  SliceRecord automatic = user_slice(3);
  automatic.origin = 0;
  res.slices = {user_slice(1), layer, automatic};
  const Bytes bytes = res.to_bytes();
  const auto back = SlicesResource::from_bytes(bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, res);
  EXPECT_EQ(back->to_bytes(), bytes);
}

TEST(SlicesResource, Version6WritesTheFixedLayout) {
  SlicesResource res;
  res.bounds = {1, 2, 3, 4};
  res.group_name = "g";
  SliceRecord s;
  s.slice_id = 5;
  s.origin = 1;  // no layer id: written as 0
  s.color = {9, 8, 7, 6};
  res.slices = {s};
  Bytes expected;
  io::put_u32(expected, 6);
  for (std::int32_t v : {1, 2, 3, 4}) io::put_i32(expected, v);
  io::put_u32(expected, 1);
  io::put_u16(expected, 'g');
  io::put_u32(expected, 1);  // one slice
  for (std::uint32_t v : {5u, 0u, 1u, 0u}) io::put_u32(expected, v);  // id, group, origin, layer
  io::put_u32(expected, 0);  // name
  io::put_u32(expected, 0);  // type
  for (int i = 0; i < 4; ++i) io::put_i32(expected, 0);
  for (int i = 0; i < 4; ++i) io::put_u32(expected, 0);  // url, target, message, alt tag
  io::put_u8(expected, 0);
  io::put_u32(expected, 0);  // cell text
  io::put_u32(expected, 0);
  io::put_u32(expected, 0);
  for (std::uint8_t v : {9, 8, 7, 6}) io::put_u8(expected, v);
  EXPECT_EQ(res.to_bytes(), expected);
  const auto back = SlicesResource::from_bytes(expected);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->slices[0].layer_id, 0u);
}

TEST(SlicesResource, OutsetsTravelInATrailingDescriptorToTheFirstRecordOfTheirId) {
  SlicesResource res;
  res.slices = {user_slice(3), user_slice(4), user_slice(3)};
  Bytes bytes = res.to_bytes();
  const std::size_t records_end = bytes.size();  // no outsets: nothing follows

  const Descriptor outsets =
      object("null").with(
          "slices",
          Value::List{{Value::Object{Descriptor{{}, Id::long_id("slice"), {}}
                                         .with("sliceID", Value::Integer{3})
                                         .with("topOutset", Value::Integer{1})
                                         .with("leftOutset", Value::Double{2.9})
                                         .with("bottomOutset", Value::Integer{3})
                                         .with("rightOutset", Value::LargeInteger{4})},
                       Value::Integer{5}}});
  const Bytes tail = descriptor::VersionedDescriptor{16, outsets}.to_bytes();
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  const auto back = SlicesResource::from_bytes(bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->slices[0].outsets, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(back->slices[1].outsets, (std::array<std::int32_t, 4>{}));
  EXPECT_EQ(back->slices[2].outsets, (std::array<std::int32_t, 4>{}));

  // Written back, the descriptor lists every slice and reads back the same
  // (ids unique: a later entry of a repeated id would give its outsets to
  // the first record again).
  SlicesResource unique = *back;
  unique.slices.pop_back();
  const Bytes again = unique.to_bytes();
  SlicesResource plain = unique;
  for (SliceRecord& r : plain.slices) r.outsets = {};
  const Bytes records = plain.to_bytes();
  ASSERT_GT(again.size(), records.size() + 4);
  EXPECT_EQ(Bytes(again.begin(), again.begin() + static_cast<std::ptrdiff_t>(records.size())),
            records);
  EXPECT_EQ(again[records.size() + 3], 16);  // the descriptor's version
  EXPECT_EQ(SlicesResource::from_bytes(again), unique);

  // A trailing descriptor of another version, or one cut short, is ignored.
  for (const Bytes& bad : {Bytes{0, 0, 0, 15, 0, 0, 0, 0}, Bytes(tail.begin(), tail.end() - 1)}) {
    Bytes damaged(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(records_end));
    damaged.insert(damaged.end(), bad.begin(), bad.end());
    const auto read = SlicesResource::from_bytes(damaged);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->slices, res.slices);
  }
}

TEST(SlicesResource, Version7ReadsTheDescriptorAndWritesBackAsVersion6) {
  const Descriptor slice =
      Descriptor{{}, Id::long_id("slice"), {}}
          .with("sliceID", Value::Integer{9})
          .with("groupID", Value::Integer{0})
          .with("origin", enumerated("ESliceOrigin", "layerGenerated"))
          .with("layerID", Value::Integer{12})
          .with("Type", enumerated("ESliceType", "Img "))
          .with("bounds", Value::Object{object("Rct1")
                                            .with("Top ", Value::Integer{10})
                                            .with("Left", Value::Integer{20})
                                            .with("Btom", Value::Integer{30})
                                            .with("Rght", Value::Integer{40})})
          .with("url", text("u"))
          .with("null", text("t"))
          .with("Msge", text("m"))
          .with("altTag", text("a"))
          .with("cellTextIsHTML", Value::Bool{true})
          .with("cellText", text("c"))
          .with("bgColorType", enumerated("ESliceBGColorType", "Clr "))
          .with("bgColor", Value::Object{object("RGBC")
                                             .with("alpha", Value::Integer{128})
                                             .with("Rd  ", Value::Integer{1})
                                             .with("Grn ", Value::Integer{2})
                                             .with("Bl  ", Value::Integer{3})})
          .with("rightOutset", Value::Integer{5});
  const Descriptor outer =
      object("null")
          .with("bounds", Value::Object{object("Rct1")
                                            .with("Top ", Value::Integer{0})
                                            .with("Left", Value::Integer{0})
                                            .with("Btom", Value::Integer{64})
                                            .with("Rght", Value::Integer{32})})
          .with("baseName", text("Page"))
          .with("slices", Value::List{{Value::Object{slice}, Value::Integer{1}}});
  Bytes bytes;
  io::put_u32(bytes, 7);
  const Bytes body = descriptor::VersionedDescriptor{16, outer}.to_bytes();
  bytes.insert(bytes.end(), body.begin(), body.end());

  const auto res = SlicesResource::from_bytes(bytes);
  ASSERT_TRUE(res) << res.error().message();
  EXPECT_EQ(res->version, 7u);
  EXPECT_EQ(res->bounds, (std::array<std::int32_t, 4>{0, 0, 64, 32}));
  EXPECT_EQ(res->group_name, "Page");
  ASSERT_EQ(res->slices.size(), 1u);
  const SliceRecord& s = res->slices[0];
  EXPECT_EQ(s.slice_id, 9u);
  EXPECT_EQ(s.origin, 1u);
  EXPECT_EQ(s.layer_id, 12u);
  EXPECT_EQ(s.slice_type, 1u);
  EXPECT_EQ(s.bounds, (std::array<std::int32_t, 4>{20, 10, 40, 30}));
  EXPECT_EQ(s.url + s.target + s.message + s.alt_tag + s.cell_text, "utmac");
  EXPECT_TRUE(s.cell_text_is_html);
  EXPECT_EQ(s.color, (std::array<std::uint8_t, 4>{128, 1, 2, 3}));
  EXPECT_EQ(s.outsets, (std::array<std::int32_t, 4>{0, 0, 0, 5}));

  const auto written = SlicesResource::from_bytes(res->to_bytes());
  ASSERT_TRUE(written);
  EXPECT_EQ(written->version, 6u);
  EXPECT_EQ(written->bounds, res->bounds);
  EXPECT_EQ(written->group_name, res->group_name);
  EXPECT_EQ(written->slices, res->slices);
}

TEST(SlicesResource, ReadErrors) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  Bytes five_in_64;
  io::put_u32(five_in_64, 6);
  for (int i = 0; i < 4; ++i) io::put_i32(five_in_64, 0);
  io::put_u32(five_in_64, 0);
  io::put_u32(five_in_64, 5);
  const std::size_t head = five_in_64.size();
  five_in_64.resize(head + 64);
  Bytes four_in_64 = five_in_64;
  four_in_64[head - 1] = 4;
  Bytes version7_cut;
  io::put_u32(version7_cut, 7);
  io::put_u32(version7_cut, 16);
  const std::vector<Case> cases = {
      {"three bytes", {0, 0, 6}, "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"version 9", {0, 0, 0, 9}, "invalid data: unsupported slices resource version 9"},
      {"cut bounds", {0, 0, 0, 6, 0, 0}, "unexpected end of data at offset 4 (needed 2 more bytes)"},
      {"five slices in 64 bytes", five_in_64,
       "invalid data: slice count exceeds the resource size"},
      // Four fit the minimum, but a record of zeros takes 69 bytes.
      {"four slices of zeros in 64 bytes", four_in_64,
       "unexpected end of data at offset 89 (needed 1 more bytes)"},
      {"version 7 without a descriptor", version7_cut,
       "unexpected end of data at offset 8 (needed 4 more bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto res = SlicesResource::from_bytes(c.bytes);
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().message(), c.message);
  }

  Bytes empty;
  io::put_u32(empty, 6);
  for (std::int32_t v : {-1, -2, 3, 4}) io::put_i32(empty, v);
  UnicodeString::new_nul("grp").write(empty);
  io::put_u32(empty, 0);
  const auto res = SlicesResource::from_bytes(empty);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->bounds, (std::array<std::int32_t, 4>{-1, -2, 3, 4}));
  EXPECT_EQ(res->group_name, "grp");
  EXPECT_TRUE(res->slices.empty());
}

TEST(SliceFromDescriptor, DefaultsAndMappings) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Value red = Value::Object{object("RGBC").with("Rd  ", Value::Double{300.0}).with(
      "Grn ", Value::Integer{-5})};
  struct Case {
    const char* what;
    Descriptor d;
    SliceRecord expected;
  };
  SliceRecord user;
  user.origin = 2;
  user.slice_type = 1;
  SliceRecord layer = user;
  layer.origin = 1;
  SliceRecord wrapped = user;
  wrapped.slice_id = 0xFFFFFFFFu;
  SliceRecord white_alpha = user;
  white_alpha.color = {255, 255, 0, 0};
  SliceRecord clamped = user;
  clamped.bounds = {std::numeric_limits<std::int32_t>::min(), 0,
                    std::numeric_limits<std::int32_t>::max(), 7};
  SliceRecord kinds = user;
  kinds.origin = 0;
  kinds.slice_type = 2;
  SliceRecord none_type = user;
  none_type.slice_type = 0;
  const std::vector<Case> cases = {
      {"empty", object("slice"), user},
      {"origin layer", object("slice").with("origin", enumerated("ESliceOrigin", "layer")), layer},
      {"origin layerGenerated",
       object("slice").with("origin", enumerated("ESliceOrigin", "layerGenerated")), layer},
      {"unknown origin", object("slice").with("origin", enumerated("ESliceOrigin", "other")), user},
      {"origin as text", object("slice").with("origin", text("layer")), user},
      {"automatic table",
       object("slice")
           .with("origin", enumerated("ESliceOrigin", "autoGenerated"))
           .with("Type", enumerated("ESliceType", "Tbl ")),
       kinds},
      {"no image", object("slice").with("Type", enumerated("ESliceType", "noImage")), none_type},
      {"negative integer id wraps", object("slice").with("sliceID", Value::Integer{-1}), wrapped},
      {"negative double id is none", object("slice").with("sliceID", Value::Double{-1.0}), user},
      {"colour without its type", object("slice").with("bgColor", red), user},
      {"colour without alpha, clamped",
       object("slice")
           .with("bgColorType", enumerated("ESliceBGColorType", "Clr "))
           .with("bgColor", red),
       white_alpha},
      {"colour of another type",
       object("slice")
           .with("bgColorType", enumerated("ESliceBGColorType", "None"))
           .with("bgColor", red),
       user},
      {"bounds clamped, NaN 0",
       object("slice").with("bounds", Value::Object{object("Rct1")
                                                        .with("Top ", Value::Double{nan})
                                                        .with("Left", Value::Double{-1e12})
                                                        .with("Btom", Value::UnitFloat{
                                                                          {'#', 'P', 'x', 'l'}, 7.9})
                                                        .with("Rght", Value::LargeInteger{
                                                                          std::int64_t{1} << 40})}),
       clamped},
      {"bounds not an object", object("slice").with("bounds", Value::Integer{3}), user},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(slice_from_descriptor(c.d), c.expected);
  }
  EXPECT_EQ(d_u32(object("s").with("sliceID", Value::Double{4294967295.0}), "sliceID"),
            4294967295u);
  EXPECT_EQ(d_u32(object("s").with("sliceID", Value::Double{4294967296.0}), "sliceID"),
            std::nullopt);
  EXPECT_EQ(d_u32(object("s").with("sliceID", text("1")), "sliceID"), std::nullopt);
}

}  // namespace
}  // namespace marblewick_psd::slices
