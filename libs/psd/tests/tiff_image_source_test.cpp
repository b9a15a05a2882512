// Layered-TIFF image source data and PSD resources tag, read and
// written in both byte orders; fixtures from testdata/tiff/make_fixtures.py.

#include "libs/psd/tiff/image_source.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libs/psd/tests/tiff_bytes.hpp"
#include "libs/psd/tiff/transcode.hpp"

namespace marblewick_psd::tiff {
namespace {

using error::PsdError;
using transcode::tiff_test::B;
using transcode::tiff_test::build;
using Bytes = std::vector<std::uint8_t>;

Bytes fixture(const std::string& name) {
  std::ifstream in("testdata/tiff/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

constexpr std::size_t kHeader = 36;

Bytes after_header(const Bytes& bytes) { return Bytes(bytes.begin() + kHeader, bytes.end()); }

tagged::Key key(const char (&k)[5]) { return {std::uint8_t(k[0]), std::uint8_t(k[1]), std::uint8_t(k[2]), std::uint8_t(k[3])}; }

Bytes header(bool large) {
  const std::string_view h = large ? IMAGE_SOURCE_HEADER_LARGE : IMAGE_SOURCE_HEADER;
  return Bytes(h.begin(), h.end());
}

Bytes with_header(const Bytes& blocks, bool large = false) {
  Bytes out = header(large);
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

TEST(TiffImageSource, FixturePairConvertsByteForByte) {
  const Bytes le = fixture("image_source_le.bin");
  const Bytes be = fixture("image_source_be.bin");
  const auto big = transcode::transcode_blocks(after_header(le), false, true, false);
  ASSERT_TRUE(big.has_value()) << big.error().message();
  EXPECT_EQ(big->bytes, after_header(be));
  EXPECT_TRUE(big->notes.empty());
  const auto little = transcode::transcode_blocks(after_header(be), false, false, true);
  ASSERT_TRUE(little.has_value()) << little.error().message();
  EXPECT_EQ(little->bytes, after_header(le));
}

TEST(TiffImageSource, ReadsBothOrdersAlikeAndWritesThemBack) {
  const Bytes le = fixture("image_source_le.bin");
  const Bytes be = fixture("image_source_be.bin");
  const auto from_le = ImageSourceData::from_bytes(le);
  const auto from_be = ImageSourceData::from_bytes(be);
  ASSERT_TRUE(from_le.has_value()) << from_le.error().message();
  ASSERT_TRUE(from_be.has_value()) << from_be.error().message();
  EXPECT_TRUE(from_le->little_endian);
  EXPECT_FALSE(from_be->little_endian);
  EXPECT_EQ(from_le->layer_info, from_be->layer_info);
  EXPECT_EQ(from_le->blocks, from_be->blocks);
  EXPECT_EQ(from_le->global_mask, from_be->global_mask);

  ASSERT_TRUE(from_be->layer_info.has_value());
  const layer::LayerInfo& info = *from_be->layer_info;
  ASSERT_EQ(info.records.size(), 2u);
  EXPECT_TRUE(info.merged_transparency);
  EXPECT_EQ(info.records[0].name(), "Back");
  EXPECT_EQ(info.records[1].name(), "Type layer");
  EXPECT_EQ(from_be->layer_key, key("Layr"));
  ASSERT_EQ(from_be->blocks.size(), 2u);
  EXPECT_EQ(from_be->blocks[0].key, key("shmd"));
  EXPECT_EQ(from_be->blocks[1].key, key("lnsr"));

  for (const bool little : {true, false}) {
    const auto written = from_le->to_bytes(little);
    ASSERT_TRUE(written.has_value()) << written.error().message();
    EXPECT_EQ(written->first, little ? le : be);
    EXPECT_TRUE(written->second.empty());
  }
}

TEST(TiffImageSource, UnknownBlockKeptLittleEndianRoundTrips) {
  // Read: the unknown block stays inside the big-endian data in its
  // little-endian layout ("MIB8"); written little-endian again it comes
  // back as it was.
  const Bytes le = fixture("image_source_unknown_le.bin");
  const auto data = ImageSourceData::from_bytes(le);
  ASSERT_TRUE(data.has_value()) << data.error().message();
  EXPECT_TRUE(data->notes.empty());
  ASSERT_EQ(data->blocks.size(), 3u);
  EXPECT_EQ(data->blocks[0].signature, key("MIB8"));
  EXPECT_EQ(data->blocks[0].key, key("Zzzz"));
  // The unknown block stood before "LMsk"; the writer puts "LMsk" first.
  auto moved = *data;
  const auto little = moved.to_bytes(true);
  ASSERT_TRUE(little.has_value()) << little.error().message();
  EXPECT_EQ(little->first.size(), le.size());
  const auto again = ImageSourceData::from_bytes(little->first);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->blocks, data->blocks);
  EXPECT_EQ(again->layer_info, data->layer_info);
  // Written big-endian the block keeps its mark; written little-endian
  // from big-endian input it is converted back without a note.
  const auto big = moved.to_bytes(false);
  ASSERT_TRUE(big.has_value());
  const auto relittle = transcode::transcode_blocks(after_header(big->first), false, false, true);
  ASSERT_TRUE(relittle.has_value());
  EXPECT_EQ(relittle->bytes, after_header(little->first));
  EXPECT_TRUE(relittle->notes.empty());
}

TEST(TiffImageSource, NotesOfReadingAndOfWriting) {
  // A block whose converter fails is kept as stored on reading with a
  // note; writing little-endian converts it back without one.
  const Bytes le = with_header(build(
      [](B& b) { b.key("8BIM").key("phfl").u32(6).u16(4).u32(9).u16(0); }, true));
  const auto data = ImageSourceData::from_bytes(le);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->notes, std::vector<std::string>{
                             "phfl block (6 bytes) kept as stored, in little-endian layout: "
                             "unsupported: zovov filter version 4"});
  const auto written = data->to_bytes(true);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->first, le);
  EXPECT_TRUE(written->second.empty());
  // A big-endian block of unknown layout is dropped on writing, with a note.
  ImageSourceData plain;
  plain.blocks.push_back({key("8BIM"), key("Zzzz"), {1, 2, 3, 4}, std::nullopt});
  const auto dropped = plain.to_bytes(true);
  ASSERT_TRUE(dropped.has_value());
  EXPECT_EQ(dropped->first, header(false));
  EXPECT_EQ(dropped->second, std::vector<std::string>{
                                 "Zzzz block (4 bytes) dropped: its layout is unknown and cannot "
                                 "be converted to the file's byte order"});
}

TEST(TiffImageSource, HeaderOnlyAndLayerBlockOrder) {
  const auto empty = ImageSourceData::from_bytes(header(false));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->blocks.empty());
  EXPECT_FALSE(empty->layer_info.has_value());
  EXPECT_EQ(empty->layer_key, key("Layr"));
  const auto large = ImageSourceData::from_bytes(header(true));
  ASSERT_TRUE(large.has_value());
  EXPECT_TRUE(large->large);

  // Big-endian "Lr16" and "LMsk" after another block: both are taken out
  // and written first, the rest and the trailing bytes after them.
  const auto lr16 = [](B& b) {
    b.key("8BIM").key("Lr16").u32(4).i16(0).u16(0);
  };
  const auto lmsk = [](B& b) { b.key("8BIM").key("LMsk").u32(4).u32(0x01020304); };
  const auto lyid = [](B& b) { b.key("8BIM").key("lyid").u32(4).u32(7); };
  const Bytes stored = with_header(build([&](B& b) {
    lyid(b);
    lmsk(b);
    lr16(b);
    b.raw("trail");
  }, false));
  const auto data = ImageSourceData::from_bytes(stored);
  ASSERT_TRUE(data.has_value()) << data.error().message();
  EXPECT_EQ(data->layer_key, key("Lr16"));
  EXPECT_EQ(data->global_mask, (Bytes{1, 2, 3, 4}));
  ASSERT_EQ(data->blocks.size(), 1u);
  EXPECT_EQ(data->trailing, (Bytes{'t', 'r', 'a', 'i', 'l'}));
  const auto written = data->to_bytes(false);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->first, with_header(build([&](B& b) {
              lr16(b);
              lmsk(b);
              lyid(b);
              b.raw("trail");
            }, false)));
}

TEST(TiffImageSource, KeptPadding) {
  // Three zero bytes after a block are its padding; a non-zero byte is kept.
  const Bytes zeros = with_header(build([](B& b) {
    b.key("8BIM").key("post").u32(1).u8(5).zeros(3);
    b.key("8BIM").key("lyid").u32(4).u32(1);
  }, false));
  const auto a = ImageSourceData::from_bytes(zeros);
  ASSERT_TRUE(a.has_value());
  EXPECT_FALSE(a->blocks[0].padding.has_value());
  EXPECT_EQ(a->to_bytes(false)->first, zeros);
  const Bytes odd = with_header(build([](B& b) {
    b.key("8BIM").key("post").u32(1).u8(5).u8(0).u8(7).u8(0);
    b.key("8BIM").key("lyid").u32(4).u32(1);
  }, false));
  const auto c = ImageSourceData::from_bytes(odd);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->blocks[0].padding, (Bytes{0, 7, 0}));
  EXPECT_EQ(c->to_bytes(false)->first, odd);
}

TEST(TiffImageSource, FromPsdLayerKey) {
  file::PsdFile psd;
  psd.header.depth = 16;
  EXPECT_EQ(ImageSourceData::from_psd(psd).layer_key, key("Lr16"));
  psd.header.depth = 32;
  psd.header.large = true;
  const ImageSourceData big = ImageSourceData::from_psd(psd);
  EXPECT_EQ(big.layer_key, key("Lr32"));
  EXPECT_TRUE(big.large);
  EXPECT_FALSE(big.little_endian);
  psd.header.depth = 8;
  EXPECT_EQ(ImageSourceData::from_psd(psd).layer_key, key("Layr"));
  psd.layer_block = file::LayerBlock{key("Lr16"), key("8BIM"), 0, std::nullopt};
  EXPECT_EQ(ImageSourceData::from_psd(psd).layer_key, key("Lr16"));
}

TEST(TiffImageSource, Errors) {
  Bytes bad_order = header(false);
  for (const char c : std::string("II*\0", 4)) bad_order.push_back(static_cast<std::uint8_t>(c));
  Bytes short_header = header(false);
  short_header.pop_back();
  const Bytes past_end = with_header(build([](B& b) { b.key("8BIM").key("lyid").u32(8).u32(1); }, false));
  const Bytes bad_layers = with_header(build([](B& b) { b.key("8BIM").key("Layr").u32(4).i16(1).u16(0); }, false));
  struct Case {
    const char* name;
    Bytes input;
    PsdError::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no header", Bytes{'I', 'I'}, PsdError::InvalidData,
       "invalid data: not PSD image source data (required data block header is missing)"},
      {"35 header bytes", short_header, PsdError::InvalidData,
       "invalid data: not PSD image source data (required data block header is missing)"},
      {"unknown order", bad_order, PsdError::InvalidSignature,
       "invalid signature [73, 73, 42, 0], expected 8BIM or MIB8 (PSD image source data block)"},
      {"block past the end", past_end, PsdError::UnexpectedEof,
       "unexpected end of data at offset 12 (needed 4 more bytes)"},
      {"unreadable layers", bad_layers, PsdError::UnexpectedEof,
       "unexpected end of data at offset 2 (needed 32 more bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = ImageSourceData::from_bytes(c.input);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().kind(), c.kind);
    EXPECT_EQ(out.error().message(), c.message);
  }
  // The layer body is admitted before it is reserved.
  ImageSourceData data;
  data.layer_info = layer::LayerInfo{};
  data.layer_info->records.resize(3);
  EXPECT_EQ(data.to_bytes(false, 16).error().limit_id(), error::Limit::LayerDataMemory);
}

// ---- Resources.

TEST(TiffResources, FixturePairConvertsAndReadsAlike) {
  const Bytes le = fixture("resources_le.bin");
  const Bytes be = fixture("resources_be.bin");
  const auto big = transcode::transcode_resources(le, true, false);
  ASSERT_TRUE(big.has_value()) << big.error().message();
  EXPECT_EQ(big->bytes, be);
  EXPECT_EQ(transcode::transcode_resources(be, false, true)->bytes, le);
  EXPECT_EQ(transcode::transcode_resources(be, false, false)->bytes, be);

  const auto from_le = resources_from_bytes(le);
  const auto from_be = resources_from_bytes(be);
  ASSERT_TRUE(from_le.has_value()) << from_le.error().message();
  ASSERT_TRUE(from_be.has_value());
  EXPECT_EQ(from_le->first, from_be->first);
  ASSERT_EQ(from_be->first.size(), 9u);
  // The clipping path name is copied as stored in either order.
  EXPECT_EQ(from_be->first[7].id, 2999);
  const Bytes name = {6, 'P', 'a', 't', 'h', ' ', '1', 1, 0};
  EXPECT_EQ(from_be->first[7].data, name);
  // The odd-sized resource keeps its pad byte in the converted data.
  EXPECT_EQ(from_be->first[8].data, (Bytes{0x1c, 0x02, 0x00}));
  // Written back: big-endian, without the tag's trailing padding.
  const auto written = resources_to_bytes(from_le->first);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, Bytes(be.begin(), be.end() - 6));
}

TEST(TiffResources, GuidesDeclaredButMissing) {
  // Ten guides declared, two present: the two convert, nothing more is read.
  const auto guides = [](B& b) {
    b.key("8BIM").u16(1032).u16(0);
    b.u32(26).u32(1).u32(576).u32(576).u32(10).u32(32).u8(0).u32(64).u8(1);
  };
  EXPECT_EQ(transcode::transcode_resources(build(guides, true), true, false)->bytes,
            build(guides, false));
}

TEST(TiffResources, TrailingBytes) {
  const auto one = [](B& b) { b.key("8BIM").u16(1037).u16(0).u32(4).u32(30); };
  EXPECT_TRUE(resources_from_bytes(build([&](B& b) { one(b); b.zeros(11); }, false)).has_value());
  const auto bad = resources_from_bytes(build([&](B& b) { one(b); b.zeros(10).u8(1); }, false));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind(), PsdError::InvalidSignature);
  EXPECT_TRUE(resources_from_bytes(Bytes{0, 0}).has_value());
  const auto order = resources_from_bytes(Bytes{'I', 'I', '*', 0});
  EXPECT_EQ(order.error().message(),
            "invalid signature [73, 73, 42, 0], expected 8BIM or MIB8 (PSD image source data block)");
  const auto short_data = resources_from_bytes(
      build([](B& b) { b.key("8BIM").u16(1037).u16(0).u32(8).u32(30); }, true));
  EXPECT_EQ(short_data.error().message(), "unexpected end of data at offset 12 (needed 4 more bytes)");
}

}  // namespace
}  // namespace marblewick_psd::tiff
