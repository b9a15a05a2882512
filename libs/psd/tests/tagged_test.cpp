#include "libs/psd/tagged.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace marblewick_psd::tagged {
namespace {

using Bytes = std::vector<std::uint8_t>;

Key k(const char (&text)[5]) {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
          static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes text(std::string_view s) { return {s.begin(), s.end()}; }

// A framed block header with a 4-byte length.
Bytes head(std::string_view sig, std::string_view key, std::uint32_t n) {
  return cat({text(sig), text(key),
              {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)}});
}

Blocks read_ok(const Bytes& bytes, bool psb) {
  io::Reader r(bytes);
  auto blocks = read_blocks(r, psb);
  EXPECT_TRUE(blocks.has_value()) << blocks.error().message();
  EXPECT_TRUE(r.at_end());
  return blocks.value_or(Blocks{});
}

// Blocks as read, written back at the alignment of a layer record.
Bytes write_back(const Blocks& blocks, bool psb, std::uint64_t align) {
  Bytes out;
  for (const TaggedBlock& b : blocks.blocks) {
    EXPECT_TRUE(TaggedBlock::write_parts(out, b.signature, b.key, b.data, b.padding, psb, align));
  }
  out.insert(out.end(), blocks.trailing.begin(), blocks.trailing.end());
  return out;
}

TEST(TaggedLongLength, OnlyTheTwentyOneKeysOfAPsbFile) {
  for (const char* key : {"Alph", "FEid", "FELS", "FMsk", "FXid", "LMsk", "Layr", "Lr16", "Lr32",
                          "Mt16", "Mt32", "Mtrn", "PxSD", "artd", "cinf", "extd", "extn", "lnk2",
                          "lnk3", "lnkE", "pths"}) {
    const Key bytes = {std::uint8_t(key[0]), std::uint8_t(key[1]), std::uint8_t(key[2]),
                       std::uint8_t(key[3])};
    EXPECT_TRUE(uses_long_length(true, bytes)) << key;
    EXPECT_FALSE(uses_long_length(false, bytes)) << key;
  }
  for (const Key key : {k("lnkD"), k("lsct"), k("luni"), k("lr16"), k("Txt2")}) {
    EXPECT_FALSE(uses_long_length(true, key));
  }
}

TEST(TaggedSignature, BothSignaturesEitherWayRoundAndAtLeastFourBytes) {
  for (const char* sig : {"8BIM", "8B64", "MIB8", "46B8"}) EXPECT_TRUE(is_sig(text(sig))) << sig;
  for (const char* sig : {"8BIm", "MIB", "", "8BPS", "64B8"}) EXPECT_FALSE(is_sig(text(sig))) << sig;
  EXPECT_TRUE(is_sig(text("8BIMxyz")));
}

TEST(TaggedBlocks, LengthFieldWidthByFileKind) {
  // "Lr16" in a PSB file: an 8-byte length; in a PSD file: 4 bytes.
  const Bytes psb = cat({text("8BIMLr16"), {0, 0, 0, 0, 0, 0, 0, 2}, {7, 9}});
  const Blocks from_psb = read_ok(psb, true);
  ASSERT_EQ(from_psb.blocks.size(), 1u);
  EXPECT_EQ(from_psb.blocks[0].data, (Bytes{7, 9}));
  EXPECT_EQ(write_back(from_psb, true, 4), cat({psb, {0, 0}}));
  EXPECT_EQ(write_back(from_psb, false, 4), cat({head("8BIM", "Lr16", 2), {7, 9, 0, 0}}));

  // "lnk2" is long in PSB; "lnkD" and "lsct" never are.
  Bytes out;
  ASSERT_TRUE(TaggedBlock::write_parts(out, k("8BIM"), k("lnk2"), Bytes{1, 2}, std::nullopt, true, 2));
  EXPECT_EQ(out, cat({text("8BIMlnk2"), {0, 0, 0, 0, 0, 0, 0, 2, 1, 2}}));
  out.clear();
  ASSERT_TRUE(TaggedBlock::write_parts(out, k("8BIM"), k("lnkD"), Bytes{1, 2}, std::nullopt, true, 2));
  EXPECT_EQ(out, cat({head("8BIM", "lnkD", 2), {1, 2}}));
}

TEST(TaggedBlocks, PaddingIsKeptExactlyAsFound) {
  const Bytes five = {1, 2, 3, 4, 5};
  const Bytes next = cat({head("8BIM", "lyid", 4), {0, 0, 0, 9}});
  struct Case {
    const char* name;
    Bytes after_body;                     // between the 5-byte body and the next block
    std::optional<Bytes> padding;         // recorded
  };
  const Case cases[] = {
      {"one zero byte: standard", {0}, std::nullopt},
      {"directly followed: empty", {}, Bytes{}},
      {"two zero bytes", {0, 0}, Bytes{0, 0}},
      {"three bytes", {0, 7, 0}, Bytes{0, 7, 0}},
      {"one nonzero byte", {5}, Bytes{5}},
  };
  for (const Case& c : cases) {
    const Bytes file = cat({head("8BIM", "abcd", 5), five, c.after_body, next});
    const Blocks blocks = read_ok(file, false);
    ASSERT_EQ(blocks.blocks.size(), 2u) << c.name;
    EXPECT_EQ(blocks.blocks[0].data, five) << c.name;
    EXPECT_EQ(blocks.blocks[0].padding, c.padding) << c.name;
    EXPECT_EQ(blocks.blocks[1].padding, std::nullopt) << c.name;
    EXPECT_TRUE(blocks.trailing.empty()) << c.name;
    EXPECT_EQ(write_back(blocks, false, 2), file) << c.name;
  }
}

TEST(TaggedBlocks, PaddingAtTheEndAndWithoutASignatureAfter) {
  // Fewer than 4 bytes after the body are all padding.
  const Bytes tail = cat({head("8BIM", "abcd", 1), {9, 0, 0, 0}});
  const Blocks t = read_ok(tail, false);
  ASSERT_EQ(t.blocks.size(), 1u);
  EXPECT_EQ(t.blocks[0].padding, (Bytes{0, 0, 0}));
  EXPECT_EQ(write_back(t, false, 2), tail);

  // Four or more bytes with no signature within 3: standard zero byte taken,
  // the rest is trailing. A nonzero byte after an odd body is no padding.
  const Bytes junk = cat({head("8BIM", "abcd", 1), {9, 0}, text("junkjunk")});
  const Blocks j = read_ok(junk, false);
  EXPECT_EQ(j.blocks[0].padding, std::nullopt);
  EXPECT_EQ(j.trailing, text("junkjunk"));
  const Bytes odd = cat({head("8BIM", "abcd", 1), {9}, text("junkjunk")});
  const Blocks o = read_ok(odd, false);
  EXPECT_EQ(o.blocks[0].padding, Bytes{});
  EXPECT_EQ(o.trailing, text("junkjunk"));
  EXPECT_EQ(write_back(o, false, 2), odd);
}

TEST(TaggedBlocks, StrayBytesAfterTheLastBlockAreTrailing) {
  const Bytes stray = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const Bytes file = cat({head("8BIM", "lyid", 4), {0, 0, 0, 1}, stray});
  const Blocks blocks = read_ok(file, false);
  ASSERT_EQ(blocks.blocks.size(), 1u);
  EXPECT_EQ(blocks.trailing, stray);
  EXPECT_EQ(write_back(blocks, false, 2), file);

  // A signature with fewer than 12 bytes left is not a block.
  const Blocks short_sig = read_ok(cat({text("8BIMlyid"), {0, 0, 0}}), false);
  EXPECT_TRUE(short_sig.blocks.empty());
  EXPECT_EQ(short_sig.trailing.size(), 11u);
  EXPECT_TRUE(read_ok({}, false).trailing.empty());
}

TEST(TaggedBlocks, ReversedSignatureAndGlobalAlignmentRoundTrip) {
  const Bytes file = cat({head("MIB8", "Patt", 3), {1, 2, 3, 0}, head("8B64", "FMsk", 0)});
  const Blocks blocks = read_ok(file, false);
  ASSERT_EQ(blocks.blocks.size(), 2u);
  EXPECT_EQ(blocks.blocks[0].signature, k("MIB8"));
  // One zero byte after a 3-byte body is the standard padding (n mod 2),
  // recorded as none; the list written at alignment 4 pads the same byte.
  EXPECT_EQ(blocks.blocks[0].padding, std::nullopt);
  Bytes out;
  ASSERT_TRUE(write_blocks(out, blocks.blocks, false));
  EXPECT_EQ(out, file);
}

TEST(TaggedBlocks, ReadErrors) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool psb;
    std::string message;
  };
  const Case cases[] = {
      {"length past the data", cat({head("8BIM", "abcd", 10), {1, 2, 3, 4, 5, 6, 7, 8, 9}}),
       false, "unexpected end of data at offset 12 (needed 1 more bytes)"},
      {"4 GiB length", cat({head("8BIM", "abcd", 0xFFFFFFFF), {0}}), false,
       "unexpected end of data at offset 12 (needed 4294967294 more bytes)"},
      {"long length past the data",
       cat({text("8BIMLr32"), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}), true,
       "unexpected end of data at offset 16 (needed 18446744073709551615 more bytes)"},
      {"long length field cut short", cat({text("8BIMLr32"), {0, 0, 0, 0}}), true,
       "unexpected end of data at offset 8 (needed 4 more bytes)"},
      {"second block past the data",
       cat({head("8BIM", "lyid", 4), {0, 0, 0, 1}, head("8BIM", "abcd", 4), {0}}), false,
       "unexpected end of data at offset 28 (needed 3 more bytes)"},
  };
  for (const Case& c : cases) {
    io::Reader r(c.bytes);
    auto blocks = read_blocks(r, c.psb);
    ASSERT_FALSE(blocks.has_value()) << c.name;
    EXPECT_EQ(blocks.error().kind(), PsdError::UnexpectedEof) << c.name;
    EXPECT_EQ(blocks.error().message(), c.message) << c.name;
  }
}

TEST(TaggedBlocks, FourByteLengthRefusesAnOversizedBody) {
  // The check comes before any byte is written; a span over a large
  // unbacked range is never read.
  Bytes out;
  const std::uint8_t one = 0;
  const std::span<const std::uint8_t> huge(&one, std::size_t{0x1'0000'0000});
  auto r = TaggedBlock::write_parts(out, k("8BIM"), k("abcd"), huge, std::nullopt, false, 2);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "limit exceeded: section too large for 32-bit length (use PSB)");
  EXPECT_EQ(r.error().limit_id(), error::Limit::SectionTooLarge);
  EXPECT_TRUE(out.empty());
}

TEST(TaggedBlendKey, KnownKeysInOrderAndUnknownKept) {
  const char* keys[] = {"pass", "norm", "diss", "dark", "mul ", "idiv", "lbrn", "dkCl", "lite",
                        "scrn", "div ", "lddg", "lgCl", "over", "sLit", "hLit", "vLit", "lLit",
                        "pLit", "hMix", "diff", "smud", "fsub", "fdiv", "hue ", "sat ", "colr",
                        "lum "};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    const Key bytes = {std::uint8_t(keys[i][0]), std::uint8_t(keys[i][1]),
                       std::uint8_t(keys[i][2]), std::uint8_t(keys[i][3])};
    const BlendKey key = BlendKey::from_bytes(bytes);
    EXPECT_EQ(key.mode, static_cast<BlendMode>(i)) << keys[i];
    EXPECT_EQ(key.bytes(), bytes) << keys[i];
  }
  EXPECT_EQ(BlendKey::from_bytes(k("mul ")).mode, BlendMode::Multiply);
  const BlendKey odd = BlendKey::from_bytes(k("NORM"));
  EXPECT_EQ(odd.mode, BlendMode::Unknown);
  EXPECT_EQ(odd.bytes(), k("NORM"));
}

TEST(TaggedSection, DividerBodies) {
  const auto section = [](const Bytes& body) { return parse_section(body); };
  auto plain = section({0, 0, 0, 3});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->kind(), SectionDivider::BoundingDivider);
  EXPECT_EQ(plain->blend, std::nullopt);

  // Bytes 4 to 11 are ignored below 12 bytes.
  auto eleven = section({0, 0, 0, 1, 'x', 'x', 'x', 'x', 'n', 'o', 'r'});
  ASSERT_TRUE(eleven);
  EXPECT_EQ(eleven->blend, std::nullopt);

  auto open = section(cat({{0, 0, 0, 1}, text("8BIMpass")}));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->kind(), SectionDivider::OpenGroup);
  EXPECT_EQ(open->blend, BlendKey::known(BlendMode::PassThrough));
  EXPECT_EQ(open->sub_type, std::nullopt);

  auto scene = section(cat({{0, 0, 0, 2}, text("8BIMnorm"), {0, 0, 0, 1}, {0xEE}}));
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->kind(), SectionDivider::ClosedGroup);
  EXPECT_EQ(scene->sub_type, 1u);

  auto unknown = section({0, 0, 0, 7});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->kind(), SectionDivider::Unknown);
  EXPECT_EQ(TaggedBlock::section_divider(unknown->type, unknown->blend, unknown->sub_type).data,
            (Bytes{0, 0, 0, 7}));
}

TEST(TaggedSection, Builders) {
  EXPECT_EQ(TaggedBlock::section_divider(3, std::nullopt, 0).data, (Bytes{0, 0, 0, 3}));
  const TaggedBlock group =
      TaggedBlock::section_divider(1, BlendKey::known(BlendMode::Normal), 0);
  EXPECT_EQ(group.signature, k("8BIM"));
  EXPECT_EQ(group.key, k("lsct"));
  EXPECT_EQ(group.data, cat({{0, 0, 0, 1}, text("8BIMnorm"), {0, 0, 0, 0}}));
  EXPECT_EQ(TaggedBlock::section_divider(1, BlendKey::from_bytes(k("zzzz")), std::nullopt).data,
            cat({{0, 0, 0, 1}, text("8BIMzzzz")}));

  const TaggedBlock color = TaggedBlock::sheet_color(0x0102);
  EXPECT_EQ(color.key, k("lclr"));
  EXPECT_EQ(color.data, (Bytes{1, 2, 0, 0, 0, 0, 0, 0}));

  const TaggedBlock name = TaggedBlock::unicode_name("Abc");
  EXPECT_EQ(name.key, k("luni"));
  EXPECT_EQ(name.padding, std::nullopt);
  EXPECT_EQ(name.data, (Bytes{0, 0, 0, 3, 0, 'A', 0, 'b', 0, 'c', 0, 0}));
  auto back = name.parsed();
  ASSERT_TRUE(back && *back);
  EXPECT_EQ(std::get<UnicodeName>(**back).text, "Abc");
}

TaggedBlock block(const char (&key)[5], Bytes data) {
  return {k("8BIM"), k(key), std::move(data), std::nullopt};
}

TEST(TaggedParsed, ValuesByKey) {
  struct Case {
    const char* name;
    TaggedBlock block;
    std::optional<BlockValue> value;
  };
  const Case cases[] = {
      {"luni drops trailing zero units, repairs a lone surrogate",
       block("luni", {0, 0, 0, 4, 0, 'H', 0xD8, 0x00, 0, 0, 0, 0}),
       UnicodeName{"H\xEF\xBF\xBD"}},
      {"lsdk", block("lsdk", {0, 0, 0, 2}), SectionDivider{2, std::nullopt, std::nullopt}},
      {"lyid", block("lyid", {0, 0, 1, 2}), LayerId{258}},
      {"lnsr", block("lnsr", text("cont")), NameSource{k("cont")}},
      {"clbl", block("clbl", {2, 0, 0, 0}), BlendClipped{true}},
      {"infx", block("infx", {0}), BlendInterior{false}},
      {"knko", block("knko", {2}), Knockout{2}},
      {"tsly", block("tsly", {1}), TransparencyShapes{true}},
      {"lmgm", block("lmgm", {9}), LayerMaskHidesEffects{true}},
      {"vmgm", block("vmgm", {0}), VectorMaskHidesEffects{false}},
      {"lspf", block("lspf", {0x80, 0, 0, 1}), ProtectionFlags{0x8000'0001u}},
      {"lclr", block("lclr", {0, 4}), SheetColor{4}},
      {"iOpa", block("iOpa", {128}), FillOpacity{128}},
      {"shmd", block("shmd", {0, 0, 0, 0}), MetadataSetting{{0, 0, 0, 0}}},
      {"other keys", block("lfx2", {}), std::nullopt},
      {"keys compare case", block("LYID", {0, 0, 0, 1}), std::nullopt},
  };
  for (const Case& c : cases) {
    auto value = c.block.parsed();
    ASSERT_TRUE(value.has_value()) << c.name << ": " << value.error().message();
    EXPECT_EQ(*value, c.value) << c.name;
  }
}

TEST(TaggedParsed, ShortBodies) {
  struct Case {
    TaggedBlock block;
    std::string message;
  };
  const Case cases[] = {
      {block("clbl", {}), "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {block("iOpa", {}), "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {block("lclr", {7}), "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {block("lyid", {0}), "unexpected end of data at offset 0 (needed 3 more bytes)"},
      {block("lspf", {}), "unexpected end of data at offset 0 (needed 4 more bytes)"},
      {block("lnsr", {1, 2}), "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {block("lsct", {0, 0, 1}), "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {block("lsct", cat({{0, 0, 0, 1}, text("8BPSnorm")})),
       "invalid signature [56, 66, 80, 83], expected 8BIM"},
      {block("luni", {0, 0, 0, 2, 0, 'a'}),
       "unexpected end of data at offset 4 (needed 2 more bytes)"},
      {block("luni", {0, 0}), "unexpected end of data at offset 0 (needed 2 more bytes)"},
  };
  for (const Case& c : cases) {
    auto value = c.block.parsed();
    ASSERT_FALSE(value.has_value()) << c.message;
    EXPECT_EQ(value.error().message(), c.message);
  }
}

}  // namespace
}  // namespace marblewick_psd::tagged
