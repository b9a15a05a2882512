#include "libs/psd/file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libs/psd/tests/container_fixtures.hpp"

namespace marblewick_psd::file {
namespace {

using fixtures::be16;
using fixtures::be32;
using fixtures::Bytes;
using fixtures::cat;
using fixtures::key;
using fixtures::text;

PsdResult<std::pair<PsdFile, MergedOutcome>> read(const Bytes& bytes, bool decode,
                                                 std::uint64_t budget = compression::MAX_DECODED_BYTES) {
  io::Reader r(bytes);
  return PsdFile::from_bytes_and_merged_recovering(
      r, [decode](const PsdFile&) { return decode; }, can_recover_layers, budget);
}

Bytes bytes_of(const PsdFile& f) {
  auto out = f.to_bytes();
  EXPECT_TRUE(out.has_value()) << out.error().message();
  return out.value_or(Bytes{});
}

std::string read_error(const Bytes& bytes, bool decode = true) {
  auto f = read(bytes, decode);
  return f ? "ok" : f.error().message();
}

std::ptrdiff_t find(const Bytes& hay, std::string_view needle) {
  const auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
  return it == hay.end() ? -1 : it - hay.begin();
}

TEST(PsdFile, RichFilesComeBackByteForByte) {
  for (const bool psb : {false, true}) {
    for (const std::uint16_t depth : {8, 16, 32}) {
      for (const bool decode : {false, true}) {
        SCOPED_TRACE(testing::Message() << "psb " << psb << " depth " << depth << " decode " << decode);
        const PsdFile f = fixtures::rich_file(depth, psb);
        const Bytes bytes = bytes_of(f);
        auto back = read(bytes, decode);
        ASSERT_TRUE(back) << back.error().message();
        const PsdFile& g = back->first;
        EXPECT_EQ(back->second.kind, decode ? MergedOutcome::Decoded : MergedOutcome::Retained);
        if (decode) {
          EXPECT_EQ(back->second.planes, fixtures::merged_planes(f.header, 100));
        }
        EXPECT_EQ(g.header, f.header);
        EXPECT_EQ(g.resources, f.resources);
        EXPECT_EQ(g.layer_info, f.layer_info);
        EXPECT_EQ(g.global_blocks, f.global_blocks);
        EXPECT_EQ(g.layer_block, f.layer_block);
        EXPECT_EQ(g.section_tail, f.section_tail);
        EXPECT_EQ(g.merged, f.merged);
        EXPECT_EQ(bytes_of(g), bytes);
      }
    }
  }
}

TEST(PsdFile, LayerBlockStandsAtItsIndex) {
  const PsdFile f = fixtures::rich_file(16, false);
  PsdFile moved = f;
  moved.layer_block->index = 2;
  const Bytes bytes = bytes_of(moved);
  EXPECT_LT(find(bytes, "Txt2"), find(bytes, "Lr16"));
  EXPECT_LT(find(bytes, "Lr16"), find(bytes, "lnk2"));
  auto back = read(bytes, false);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->first.layer_block->index, 2u);
  EXPECT_EQ(bytes_of(back->first), bytes);
  // The section's own layer info is empty: its length field follows the
  // section length.
  const std::size_t section = 26 + 4 + f.color_mode_data.size() + 4 +
                              (bytes[26 + 4 + f.color_mode_data.size()] << 24 |
                               bytes[26 + 4 + f.color_mode_data.size() + 1] << 16 |
                               bytes[26 + 4 + f.color_mode_data.size() + 2] << 8 |
                               bytes[26 + 4 + f.color_mode_data.size() + 3]);
  EXPECT_EQ(Bytes(bytes.begin() + section + 4, bytes.begin() + section + 8), be32(0));
  // An index past the list puts the block last.
  moved.layer_block->index = 9;
  const Bytes last = bytes_of(moved);
  EXPECT_GT(find(last, "Lr16"), find(last, "lnk2"));
}

TEST(PsdFile, PsbLengthsAreLong) {
  PsdFile f = fixtures::rich_file(16, true);
  const Bytes bytes = bytes_of(f);
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(bytes[5], 2);
  // "lnk2" and "Lr16" have 8-byte lengths in a PSB file; "Txt2" has 4.
  const auto lnk2 = find(bytes, "8BIMlnk2");
  EXPECT_EQ(Bytes(bytes.begin() + lnk2 + 8, bytes.begin() + lnk2 + 16),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 6}));
  const auto txt2 = find(bytes, "8BIMTxt2");
  EXPECT_EQ(Bytes(bytes.begin() + txt2 + 8, bytes.begin() + txt2 + 12), be32(4));
  EXPECT_EQ(bytes[find(bytes, "8BIMLr16") + 8], 0);
}

TEST(PsdFile, EmptySectionIsOneZeroLength) {
  for (const bool psb : {false, true}) {
    PsdFile f = fixtures::rich_file(8, psb);
    f.layer_info.reset();
    f.global_mask_info.reset();
    f.global_blocks.clear();
    f.section_tail.clear();
    f.resources.clear();
    f.color_mode_data.clear();
    const Bytes bytes = bytes_of(f);
    const std::size_t len = psb ? 8 : 4;
    EXPECT_EQ(Bytes(bytes.begin() + 34, bytes.begin() + 34 + len), Bytes(len, 0));
    EXPECT_EQ(bytes[34 + len + 1], 1);  // the RLE code follows
    auto back = read(bytes, true);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_FALSE(back->first.layer_info);
    EXPECT_EQ(back->second.kind, MergedOutcome::Decoded);
  }
}

TEST(PsdFile, ShortSectionRestIsTheTail) {
  PsdFile f = fixtures::rich_file();
  f.global_mask_info.reset();
  f.global_blocks.clear();
  for (const std::size_t n : {1, 2, 3}) {
    f.section_tail = Bytes(n, 7);
    const Bytes bytes = bytes_of(f);
    auto back = read(bytes, false);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_FALSE(back->first.global_mask_info);
    EXPECT_EQ(back->first.section_tail, Bytes(n, 7));
    EXPECT_EQ(bytes_of(back->first), bytes);
  }
}

// A small file with layers whose merged image is RLE.
Bytes small_file(std::uint16_t mode, bool with_layers) {
  PsdFile f = fixtures::rich_file();
  f.header.mode = header::ColorMode::from_code(mode);
  f.header.channels = mode == 3 ? 4 : 1;
  f.global_blocks.clear();
  if (!with_layers) f.layer_info->records.clear();
  const compression::PlaneLayout layout{f.header.channels, 5, 4, 8, false};
  f.merged.data = compression::encode_planes(f.merged.compression,
                                             fixtures::merged_planes(f.header, 3), layout)
                      .value();
  return bytes_of(f);
}

TEST(PsdFile, DamagedMergedImageIsKeptWhenLayersStandForIt) {
  const Bytes whole = small_file(3, true);
  const Bytes cut(whole.begin(), whole.end() - 5);
  for (const bool decode : {false, true}) {
    auto back = read(cut, decode);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->second.kind, MergedOutcome::Failed);
    EXPECT_EQ(back->second.error->kind(), PsdError::UnexpectedEof);
    EXPECT_EQ(back->first.merged.compression.code, 1);
    EXPECT_EQ(bytes_of(back->first), cut);
  }
  // Indexed, or RGB without records: the cut is fatal.
  for (const Bytes& whole2 : {small_file(2, true), small_file(3, false)}) {
    const Bytes cut2(whole2.begin(), whole2.end() - 5);
    EXPECT_EQ(read_error(cut2, false).rfind("unexpected end of data at offset", 0), 0u);
  }
  // Code 7 is kept as another method with its code.
  Bytes seven = whole;
  const std::size_t at = whole.size() - fixtures::rich_file().merged.data.size() - 2;
  seven[at + 1] = 7;
  auto back = read(seven, true);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->second.kind, MergedOutcome::Failed);
  EXPECT_EQ(back->second.error->message(), "unsupported: compression method 7");
  EXPECT_EQ(back->first.merged.compression,
            (compression::Compression{compression::Compression::Other, 7}));
  EXPECT_EQ(bytes_of(back->first), seven);
}

// A file without layers of `channels` channels, `width` x 1 pixels, with
// an unknown merged compression (its bytes are not checked).
Bytes with_header(std::uint16_t channels, std::uint32_t width) {
  PsdFile f;
  f.header = {false, {}, channels, 1, width, 8, header::ColorMode::from_code(3)};
  f.merged.compression = compression::Compression::from_code(9);
  auto out = f.to_bytes();
  return out.value_or(Bytes{});
}

TEST(PsdFile, ReadErrorsAsTable) {
  PsdFile bare = fixtures::rich_file();
  bare.layer_info.reset();
  bare.global_mask_info.reset();
  bare.global_blocks.clear();
  bare.section_tail.clear();
  bare.resources.clear();
  bare.color_mode_data.clear();
  const Bytes head = bytes_of(bare);
  const Bytes to_merged(head.begin(), head.begin() + 38);
  PsdFile broken_layers = fixtures::rich_file();
  broken_layers.layer_info->records[0].blocks = {fixtures::block("lsct", Bytes(8))};
  Bytes bad_info = bytes_of(broken_layers);
  bad_info[find(bad_info, "8BIMabcd")] = 'X';
  struct Case {
    const char* what;
    Bytes bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"three bytes", text("8BP"), "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"header only", Bytes(head.begin(), head.begin() + 26),
       "unexpected end of data at offset 26 (needed 4 more bytes)"},
      {"colour mode data past the end", cat({Bytes(head.begin(), head.begin() + 26), be32(9)}),
       "unexpected end of data at offset 30 (needed 9 more bytes)"},
      {"section past the end", cat({Bytes(head.begin(), head.begin() + 34), be32(9)}),
       "unexpected end of data at offset 38 (needed 9 more bytes)"},
      {"ends where the merged image starts", to_merged,
       "unexpected end of data at offset 38 (needed 2 more bytes)"},
      {"unreadable layer info", bad_info,
       "invalid signature [88, 66, 73, 77], expected 8BIM (layer blend mode)"},
      {"bad header", cat({text("8BPS"), be16(3), Bytes(20)}), "unsupported file version 3"},
      {"57 channels", with_header(57, 300000), "invalid data: channel count 57 out of range 1..=56"},
      {"56 channels", with_header(56, 300000), "ok"},
      {"300001 wide", with_header(4, 300001), "limit exceeded: image dimensions exceed 300000"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.bytes), c.error) << c.what;
}

TEST(PsdFile, CanRecoverLayers) {
  for (const char* k : {"Layr", "Lr16", "Lr32"}) EXPECT_TRUE(can_recover_layers(key(k))) << k;
  for (const char* k : {"layr", "Lr08", "Lt16", "Mt16"}) EXPECT_FALSE(can_recover_layers(key(k))) << k;
}

TEST(PsdFile, LayerBlockRecovery) {
  // 16 bits: a damaged "Lr16" is kept raw and drops the layer info.
  PsdFile f = fixtures::rich_file(16);
  f.layer_block.reset();
  f.global_blocks.insert(f.global_blocks.begin() + 1, fixtures::block("Lr16", be16(5)));
  f.global_blocks.push_back(fixtures::block("Lr16", Bytes{0, 0}));
  auto back = read(bytes_of(f), false);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->first.layer_info);
  EXPECT_FALSE(back->first.layer_block);
  EXPECT_EQ(back->first.global_blocks.size(), 5u);  // only the first "Lr16" was tried
  const auto unreadable = back->first.unreadable_layer_block();
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->index, 1u);
  EXPECT_EQ(unreadable->error.message(), "unexpected end of data at offset 2 (needed 170 more bytes)");

  // 8 bits with records: a "Layr" block stays a block.
  PsdFile eight = fixtures::rich_file(8);
  Bytes layr;
  ASSERT_TRUE(eight.layer_info->write_body(layr, false));
  eight.global_blocks.push_back(fixtures::block("Layr", layr));
  auto kept = read(bytes_of(eight), false);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->first.layer_block);
  EXPECT_EQ(kept->first.global_blocks.back().key, key("Layr"));
  EXPECT_FALSE(kept->first.unreadable_layer_block());

  // 8 bits without records: the "Layr" block gives the layers, when the
  // predicate names it.
  eight.layer_info.reset();
  auto taken = read(bytes_of(eight), false);
  ASSERT_TRUE(taken);
  ASSERT_TRUE(taken->first.layer_block);
  EXPECT_EQ(taken->first.layer_block->index, 3u);
  EXPECT_EQ(taken->first.layer_info->records.size(), 4u);
  const Bytes no_layers = bytes_of(eight);
  io::Reader r(no_layers);
  auto refused = PsdFile::from_bytes_and_merged_recovering(
      r, [](const PsdFile&) { return false; }, [](tagged::Key) { return false; });
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->first.layer_info);
}

PsdFile alpha_file(std::uint16_t channels) {
  PsdFile f = fixtures::rich_file(16);
  f.header.channels = channels;
  f.global_blocks.clear();
  return f;
}

resources::ImageResource names_1006(std::initializer_list<std::string_view> names) {
  resources::ImageResource res;
  res.id = 1006;
  for (const std::string_view n : names) {
    res.data.push_back(std::uint8_t(n.size()));
    res.data.insert(res.data.end(), n.begin(), n.end());
  }
  return res;
}

TEST(PsdFile, MergedHasAlpha) {
  PsdFile f = alpha_file(4);
  f.layer_info.reset();
  f.layer_block.reset();
  EXPECT_TRUE(f.merged_has_alpha());  // no layer info
  f.header.channels = 3;
  EXPECT_FALSE(f.merged_has_alpha());
  f.header.channels = 4;
  f.layer_info = layer::LayerInfo{};
  f.layer_info->records.resize(1);
  EXPECT_FALSE(f.merged_has_alpha());  // a positive count
  f.global_blocks = {fixtures::block("Mtrn", {})};
  EXPECT_TRUE(f.merged_has_alpha());
  f.global_blocks.clear();
  f.layer_info->merged_transparency = true;
  EXPECT_TRUE(f.merged_has_alpha());

  // Layers from a block: the alpha channel names decide.
  PsdFile g = alpha_file(5);
  g.layer_info->merged_transparency = false;
  g.resources = {names_1006({"Transparency", "Alpha 2"})};
  EXPECT_TRUE(g.merged_has_alpha());
  g.resources = {names_1006({"Alpha 1", "Transparency"})};
  EXPECT_FALSE(g.merged_has_alpha());
  g.resources = {names_1006({"Transparency", "b", "c"})};
  EXPECT_FALSE(g.merged_has_alpha());
  resources::ImageResource unicode;
  unicode.id = 1045;
  unicode.data = cat({be32(13)});
  for (const char c : std::string_view("Transparency")) unicode.data = cat({unicode.data, be16(c)});
  unicode.data = cat({unicode.data, be16(0), be32(1), be16('b'), be32(9)});
  g.resources = {names_1006({"x", "y"}), unicode};  // 1045 wins; a cut name is not read
  EXPECT_TRUE(g.merged_has_alpha());
  g.header.mode = header::ColorMode::from_code(7);
  EXPECT_FALSE(g.merged_has_alpha());
}

TEST(PsdFile, CompositeRgba8) {
  // 16-bit RGB with transparency: colour 65535 at alpha 32768 is white at
  // alpha 128; colour 32768 at that alpha unmattes to black.
  PsdFile f;
  f.header = {false, {}, 4, 1, 2, 16, header::ColorMode::from_code(3)};
  f.merged.compression = compression::Compression::from_code(0);
  f.merged.data = cat({be16(65535), be16(32768), be16(65535), be16(0), be16(65535), be16(0),
                       be16(32768), be16(32768)});
  auto rgba = f.composite_rgba8();
  ASSERT_TRUE(rgba) << rgba.error().message();
  EXPECT_EQ(rgba->pixels, (Bytes{255, 255, 255, 128, 0, 0, 0, 128}));
  EXPECT_EQ(rgba->width, 2u);

  // 8 bits: the table takes the matte out.
  f.header.depth = 8;
  f.merged.data = {255, 127, 255, 0, 255, 0, 128, 128};
  rgba = f.composite_rgba8();
  ASSERT_TRUE(rgba) << rgba.error().message();
  EXPECT_EQ(rgba->pixels[0], 255);
  EXPECT_EQ(rgba->pixels[3], 128);
  EXPECT_EQ(rgba->pixels[4], 0);

  struct Case {
    const char* what;
    header::Header header;
    std::uint64_t budget;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"Lab", {false, {}, 3, 1, 2, 8, header::ColorMode::from_code(9)}, 1 << 20,
       "unsupported: rgba8 for color mode Lab"},
      {"unknown mode", {false, {}, 3, 1, 2, 8, header::ColorMode::from_code(5)}, 1 << 20,
       "unsupported: rgba8 for color mode Unknown(5)"},
      {"two channels of RGB", {false, {}, 2, 1, 2, 8, header::ColorMode::from_code(3)}, 1 << 20,
       "invalid data: fewer channels than the color mode requires"},
      {"budget", {false, {}, 4, 1, 2, 8, header::ColorMode::from_code(3)}, 7,
       "limit exceeded: RGBA output exceeds MAX_DECODED_BYTES"},
      {"invalid header", {false, {}, 57, 1, 2, 8, header::ColorMode::from_code(3)}, 1 << 20,
       "invalid data: channel count 57 out of range 1..=56"},
      {"RGB depth 1 with alpha", {false, {}, 4, 1, 2, 1, header::ColorMode::from_code(3)}, 1 << 20,
       "unsupported: RGB composite depth 1"},
      {"planes shorter than the header", {false, {}, 4, 2, 2, 8, header::ColorMode::from_code(3)},
       1 << 20, "unexpected end of data at offset 8 (needed 8 more bytes)"},
  };
  for (const Case& c : cases) {
    PsdFile g;
    g.header = c.header;
    g.merged.compression = compression::Compression::from_code(0);
    g.merged.data = Bytes(8, 0);
    if (c.header.depth == 1) g.merged.data = Bytes(4, 0);
    auto out = g.composite_rgba8(c.budget);
    EXPECT_EQ(out ? "ok" : out.error().message(), c.error) << c.what;
  }
}

}  // namespace
}  // namespace marblewick_psd::file
