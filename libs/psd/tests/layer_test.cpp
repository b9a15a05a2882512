#include "libs/psd/layer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libs/psd/tests/container_fixtures.hpp"

namespace marblewick_psd::layer {
namespace {

using fixtures::be16;
using fixtures::be32;
using fixtures::Bytes;
using fixtures::cat;
using fixtures::text;

Bytes written(const LayerInfo& info, bool psb) {
  Bytes out;
  auto ok = info.write_body(out, psb);
  EXPECT_TRUE(ok.has_value()) << ok.error().message();
  return out;
}

std::string read_error(const Bytes& body, bool psb = false) {
  auto info = LayerInfo::read_body(body, psb);
  return info ? "ok" : info.error().message();
}

// A record of one channel whose length is `channel_len`, no mask, no
// ranges, an empty name.
Bytes record(std::uint16_t channels, std::uint32_t channel_len, std::string_view sig = "8BIM") {
  Bytes out = cat({be32(0), be32(0), be32(1), be32(1), be16(channels)});
  for (std::uint16_t c = 0; c < channels; ++c) out = cat({out, be16(c), be32(channel_len)});
  return cat({out, text(sig), text("norm"), {255, 0, 0, 0}, be32(12), be32(0), be32(0),
              {0, 0, 0, 0}});
}

TEST(LayerInfo, RichBodiesComeBackByteForByte) {
  for (const bool psb : {false, true}) {
    for (const std::uint16_t depth : {8, 16, 32}) {
      const LayerInfo info = fixtures::rich_layer_info(depth, psb);
      const Bytes bytes = written(info, psb);
      auto back = LayerInfo::read_body(bytes, psb);
      ASSERT_TRUE(back) << back.error().message();
      EXPECT_EQ(*back, info) << "psb " << psb << " depth " << depth;
      EXPECT_EQ(written(*back, psb), bytes);
      Bytes unpadded;
      ASSERT_TRUE(info.write_unpadded(unpadded, psb));
      EXPECT_EQ(info.unpadded_len(psb).value(), unpadded.size());
    }
  }
}

TEST(LayerInfo, ReadErrorsAsTable) {
  struct Case {
    const char* what;
    Bytes body;
    bool psb;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"empty", {}, false, "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {"1000 records in 100 bytes", cat({be16(1000), Bytes(98)}), false,
       "unexpected end of data at offset 2 (needed 33902 more bytes)"},
      {"65 channels", cat({be16(1), record(65, 0)}), false,
       "limit exceeded: too many channels in layer"},
      {"channel length 1", cat({be16(1), record(1, 1), Bytes(4)}), false,
       "invalid data: channel data length 1"},
      {"blend signature", cat({be16(1), record(1, 0, "MIB8")}), false,
       "invalid signature [77, 73, 66, 56], expected 8BIM (layer blend mode)"},
      {"channel data cut short", cat({be16(1), record(1, 10), be16(0), Bytes(7)}), false,
       "unexpected end of data at offset 56 (needed 1 more bytes)"},
      {"extra data past the end",
       cat({be16(1), Bytes(18), text("8BIMnorm"), Bytes(4), be32(100), Bytes(20)}), false,
       "unexpected end of data at offset 36 (needed 80 more bytes)"},
      {"mask length past the extra data",
       cat({be16(1), Bytes(18), text("8BIMnorm"), Bytes(4), be32(8), be32(9), be32(0)}), false,
       "unexpected end of data at offset 4 (needed 5 more bytes)"},
      {"PSB channel length cut",
       cat({be16(1), Bytes(16), be16(2), be16(0), Bytes(8), be16(1), be32(0)}), true,
       "unexpected end of data at offset 32 (needed 4 more bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.body, c.psb), c.error) << c.what;
}

TEST(LayerInfo, ChannelCountsAtTheLimit) {
  auto info = LayerInfo::read_body(cat({be16(1), record(64, 0)}), false);
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->records[0].channels.size(), 64u);
  EXPECT_EQ(read_error(cat({be16(1), record(65, 0)})), "limit exceeded: too many channels in layer");
}

TEST(LayerInfo, CountsAndStandardPadding) {
  auto empty = LayerInfo::read_body(be16(0), false);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->records.empty());
  EXPECT_FALSE(empty->trailing);
  // After 2 bytes the standard padding is empty: one zero byte is kept.
  auto kept = LayerInfo::read_body(Bytes{0, 0, 0}, false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->trailing, Bytes{0});
  EXPECT_EQ(written(*kept, false), (Bytes{0, 0, 0}));

  // A channel ending at an odd offset: one zero byte after it is the
  // standard padding; a non-zero one is kept.
  const Bytes odd = cat({be16(1), record(1, 3), be16(0), {9}});
  ASSERT_EQ(odd.size() % 2, 1u);
  auto standard = LayerInfo::read_body(cat({odd, {0}}), false);
  ASSERT_TRUE(standard) << standard.error().message();
  EXPECT_FALSE(standard->trailing);
  EXPECT_EQ(written(*standard, false), cat({odd, {0}}));
  auto other = LayerInfo::read_body(cat({odd, {7}}), false);
  EXPECT_EQ(other->trailing, Bytes{7});
  auto none = LayerInfo::read_body(odd, false);
  EXPECT_EQ(none->trailing, Bytes{});
  EXPECT_EQ(written(*none, false), odd);

  // Count -2: two records and merged transparency, written back as -2.
  auto two = LayerInfo::read_body(cat({be16(0xFFFE), record(0, 0), record(0, 0)}), false);
  ASSERT_TRUE(two) << two.error().message();
  EXPECT_EQ(two->records.size(), 2u);
  EXPECT_TRUE(two->merged_transparency);
  EXPECT_EQ(Bytes(written(*two, false)).front(), 0xFF);
  EXPECT_EQ(written(*two, false)[1], 0xFE);
}

TEST(LayerInfo, PadToAlignsTheBody) {
  LayerInfo info = *LayerInfo::read_body(cat({be16(1), record(1, 3), be16(0), {9}}), false);
  const std::uint64_t unpadded = info.unpadded_len(false).value();
  ASSERT_EQ(unpadded % 2, 1u);
  EXPECT_EQ(written(info, false).size(), unpadded);  // nothing after the data was kept as such
  info.trailing.reset();
  EXPECT_EQ(written(info, false).size(), unpadded + 1);
  for (const std::uint64_t align : {0, 1, 4, 8}) {
    ASSERT_TRUE(info.pad_to(false, align));
    EXPECT_EQ(written(info, false).size() % std::max<std::uint64_t>(align, 1), 0u) << align;
  }
}

// The count -32768 has no 16-bit magnitude: it is taken in 32 bits, and a
// file read with 32768 records and merged transparency writes back.
TEST(LayerInfo, CountMinus32768ReadsAndWritesBack) {
  Bytes body = be16(0x8000);
  const Bytes one = record(0, 0);
  for (int i = 0; i < 32768; ++i) body.insert(body.end(), one.begin(), one.end());
  auto info = LayerInfo::read_body(body, false);
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->records.size(), 32768u);
  EXPECT_TRUE(info->merged_transparency);
  EXPECT_EQ(written(*info, false), body);

  info->merged_transparency = false;
  Bytes out;
  EXPECT_EQ(info->write_body(out, false).error().message(), "limit exceeded: more than 32767 layers");
  EXPECT_EQ(info->unpadded_len(false).error().message(), "limit exceeded: more than 32767 layers");
  info->records.pop_back();
  EXPECT_TRUE(info->unpadded_len(false));
}

TEST(LayerInfo, WriterLimits) {
  LayerInfo info;
  info.records.resize(1);
  info.records[0].channels.resize(65536);
  Bytes out;
  EXPECT_EQ(info.write_body(out, false).error().message(), "limit exceeded: too many channels");
  EXPECT_EQ(info.unpadded_len(false).error().message(), "limit exceeded: too many channels");
}

TEST(LayerMask, PartsInTheirStoredOrder) {
  struct Case {
    const char* what;
    Bytes data;
    bool parsed;
    bool real;
    bool real_first;
    std::size_t trailing;
  };
  const Bytes head = cat({be32(0), be32(0), be32(10), be32(10), {255}});
  const Bytes real = cat({{0, 0}, be32(0), be32(0), be32(256), be32(256)});
  const Bytes params = {0x01, 128};
  const std::vector<Case> cases = {
      {"20 bytes", cat({head, {0x00}, {0, 0}}), true, false, true, 2},
      {"36 bytes without parameters", cat({head, {0x00}, real}), true, true, true, 0},
      {"17 bytes", Bytes(17, 1), false, false, false, 0},
      {"38 bytes, parameters first", cat({head, {0x10}, params, real}), true, true, false, 0},
      {"38 bytes, real part first", cat({head, {0x10}, real, params}), true, true, true, 0},
      {"parameters and pad bytes", cat({head, {0x10}, params, {0, 0}}), true, false, false, 2},
      {"flags 0x10 and nothing after", cat({head, {0x10}}), false, false, false, 0},
  };
  for (const Case& c : cases) {
    const auto mask = LayerMask::parse(c.data);
    ASSERT_EQ(mask.has_value(), c.parsed) << c.what;
    if (!mask) continue;
    EXPECT_EQ(mask->real.has_value(), c.real) << c.what;
    EXPECT_EQ(mask->real_first, c.real_first) << c.what;
    EXPECT_EQ(mask->trailing.size(), c.trailing) << c.what;
    Bytes out;
    mask->write(out);
    EXPECT_EQ(out, c.data) << c.what;
  }
}

TEST(LayerMask, RealBeforeParametersCases) {
  const Bytes head = cat({be32(0), be32(0), be32(10), be32(10), {255, 0x10}});
  const Bytes real = cat({{0, 0}, be32(0), be32(0), be32(256), be32(256)});
  struct Case {
    const char* what;
    Bytes data;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"shorter than 19", Bytes(18), false},
      {"shorter than 37", Bytes(36), false},
      {"parameters and pad bytes only", cat({head, {0x0F}, Bytes(18), {0, 0}}), false},
      {"real part first", cat({head, real, {0x01, 128}}), true},
      {"parameters first", cat({head, {0x01, 128}, real}), false},
      {"flags byte above 15 cannot be parameters", cat({head, {0xF0, 0}, Bytes(16), {0x00}}), true},
      {"real background 7 when parameters come first",
       cat({head, {0x01, 128}, {0, 7}, Bytes(16)}), true},
      {"only the real-first reading fits", cat({head, {0x01}, Bytes(17), {0x00, 0}, {0}}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(LayerMask::real_before_parameters(c.data), c.expected) << c.what;
}

TEST(LayerRecord, DecodeChannelRectangles) {
  LayerRecord rec;
  rec.rect = {0, 0, 2, 3};
  rec.channels = {fixtures::channel(-2, compression::Compression::Raw, 3, 2, 5),
                  {0, std::nullopt, {}}};
  // Without a parsed mask the user mask takes the layer rectangle.
  EXPECT_EQ(rec.decode_channel(-2, 8, false).value(), fixtures::plane(3, 2, 5));
  EXPECT_EQ(rec.decode_channel(0, 8, false).error().message(), "invalid data: channel has no data");
  EXPECT_EQ(rec.decode_channel(5, 8, false).error().message(), "invalid data: layer has no channel 5");
  rec.rect = {};
  EXPECT_EQ(rec.decode_channel(0, 8, false).value(), Bytes{});

  LayerMask mask;
  mask.rect = {0, 0, 1, 1};
  rec.mask = mask;
  rec.channels[0] = fixtures::channel(-2, compression::Compression::Raw, 1, 1, 5);
  EXPECT_EQ(rec.decode_channel(-2, 8, false).value().size(), 1u);
  mask.rect = {5, 0, 0, 0};
  rec.mask = mask;
  EXPECT_EQ(rec.decode_channel(-2, 8, false).error().message(),
            "invalid data: rectangle has negative size");
  mask.rect = {0, 0, 1, 300001};
  rec.mask = mask;
  EXPECT_EQ(rec.decode_channel(-2, 8, false).error().message(),
            "limit exceeded: layer dimensions exceed 300000");
  // -3 takes the real rectangle when there is one.
  mask.rect = {0, 0, 1, 1};
  mask.real = RealMask{0, 0, {0, 0, 2, 2}};
  rec.mask = mask;
  rec.channels = {fixtures::channel(-3, compression::Compression::Raw, 2, 2, 1)};
  EXPECT_EQ(rec.decode_channel(-3, 8, false).value().size(), 4u);
  // A decoding budget below the plane refuses it before decoding.
  EXPECT_EQ(rec.decode_channel(-3, 8, false, 3).error().message(),
            "limit exceeded: decoded channel data exceeds MAX_DECODED_BYTES");
}

TEST(LayerRecord, NameAndSectionType) {
  LayerRecord rec;
  rec.pascal_name = text("Caf\xE9");
  EXPECT_EQ(rec.name(), "Caf\xC3\xA9");
  rec.blocks = {fixtures::block("luni", be32(9)), tagged::TaggedBlock::unicode_name("Ebene")};
  EXPECT_EQ(rec.name(), "Ebene");  // the first luni does not parse
  EXPECT_EQ(rec.section_type(), 0u);
  rec.blocks.push_back(fixtures::block("lsdk", be32(2)));
  EXPECT_EQ(rec.section_type(), 2u);
  rec.blocks.push_back(fixtures::block("lsct", cat({be32(1), text("8BIMx")})));  // 9 bytes: no key
  EXPECT_EQ(rec.section_type(), 1u);
  rec.blocks.back() = fixtures::block("lsct", cat({be32(1), text("MIB8pass")}));  // bad signature
  EXPECT_EQ(rec.section_type(), 2u);
  rec.blocks.back() = fixtures::block("lsct", be32(7));
  EXPECT_EQ(rec.section_type(), 4u);
}

TEST(BlendingRanges, FullPassesEverything) {
  const Bytes full = BlendingRanges::full(3);
  ASSERT_EQ(full.size(), 32u);
  EXPECT_EQ(Bytes(full.begin(), full.begin() + 8), (Bytes{0, 0, 255, 255, 0, 0, 255, 255}));
}

}  // namespace
}  // namespace marblewick_psd::layer
