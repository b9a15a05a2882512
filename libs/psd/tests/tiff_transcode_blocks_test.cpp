// Tagged-block lists and the layer and mask information converted between
// byte orders: converted, kept as stored and dropped blocks, padding, the
// layer records and their channel data.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libs/psd/tests/tiff_bytes.hpp"
#include "libs/psd/tiff/transcode.hpp"

namespace marblewick_psd::tiff::transcode {
namespace {

using error::PsdError;
using tiff_test::B;
using tiff_test::Build;
using tiff_test::build;
using tiff_test::Bytes;
using tiff_test::expect_converts;
using tiff_test::run;

const auto kBlocks = [](Tx& t) { return t.blocks(); };
const auto kLayerInfo = [](Tx& t) { return t.layer_info(); };

// A block "8BIM" `key` with `body` and zero padding to `align`.
void block(B& b, const char* key, const Build& body, std::size_t align = 4, bool long_len = false,
           const char* sig = "8BIM") {
  B data(b.le());
  body(data);
  b.key(sig).key(key).n(data.bytes().size(), long_len ? 8 : 4).raw(data.bytes());
  b.zeros((align - data.bytes().size() % align) % align);
}

void empty_descriptor(B& b) { b.u32(16).unicode(u"").id("null").u32(0); }

// Little → big, then back: the very bytes.
void expect_round_trip(const Bytes& le, bool psb = false) {
  Tx there(le, true, false, psb);
  ASSERT_TRUE(there.blocks());
  Tx back(there.out, false, true, psb);
  ASSERT_TRUE(back.blocks());
  EXPECT_EQ(back.out, le);
  EXPECT_TRUE(back.warnings.empty());
}

TEST(TiffTranscodeBlocks, SmallBlocksConvert) {
  expect_converts(
      [](B& b) {
        block(b, "luni", [](B& d) { d.unicode(u"Layer 1").zeros(2); });
        block(b, "lsct", [](B& d) { d.u32(1).key("8BIM").key("norm").u32(0); });
        block(b, "lyid", [](B& d) { d.u32(7); });
        block(b, "clbl", [](B& d) { d.u8(1).zeros(3); });
        block(b, "lclr", [](B& d) { d.u16(2).u16(0).u16(0).u16(0); });
        block(b, "lnsr", [](B& d) { d.key("rend"); });
        block(b, "levl", [](B& d) {
          d.u16(2);
          for (int i = 0; i < 145; ++i) d.u16(static_cast<std::uint16_t>(i));
          d.key("Lvls").u16(3).u16(0);
        });
        block(b, "phfl", [](B& d) { d.u16(3).u32(1).u32(2).u32(3).u32(4).u8(1); });
        block(b, "expA", [](B& d) { d.u16(1).u32(1).u32(2).u32(3); });
        block(b, "fxrp", [](B& d) { d.u64(1).u64(2); });
        block(b, "hue2", [](B& d) { d.u16(2).u8(0).u8(1).u16(5).u16(6); });
        block(b, "brst", [](B& d) { d.u32(1).u32(2); });
        block(b, "lfx2", [](B& d) {
          d.u32(0);
          empty_descriptor(d);
        });
        block(b, "SoLd", [](B& d) {
          d.key("soLD").u32(4);
          empty_descriptor(d);
        });
        block(b, "vmsk", [](B& d) {
          d.u32(3).u32(0).u16(6).zeros(24).u16(1);
          for (int i = 0; i < 6; ++i) d.i32(i);
        });
        block(b, "Txt2", [](B& d) { d.raw("as stored"); });
        block(b, "nvrt", [](B&) {});
      },
      kBlocks);
}

TEST(TiffTranscodeBlocks, ListEndsAndPadding) {
  // A little-endian list ends at "8BIM": it and all after it are copied.
  const Bytes le = build(
      [](B& b) {
        block(b, "lyid", [](B& d) { d.u32(7); });
        b.raw("8BIMlyid\0\0\0\4abcd");
      },
      true);
  const Bytes be = *run(le, true, false, kBlocks);
  EXPECT_EQ(Bytes(be.begin() + 16, be.end()), Bytes(le.begin() + 16, le.end()));
  // Fewer than 12 bytes: copied.
  EXPECT_EQ(*run(Bytes{'M', 'I', 'B', '8', 1, 2}, true, false, kBlocks),
            (Bytes{'M', 'I', 'B', '8', 1, 2}));
  // Length 0 converts with an empty body; two zero bytes before the next
  // signature and three at the end of the data are padding.
  expect_converts(
      [](B& b) {
        block(b, "nvrt", [](B&) {});
        block(b, "lyid", [](B& d) { d.u32(1); }, 1);
        b.zeros(2);
        block(b, "post", [](B& d) { d.u16(1); }, 1);
        b.zeros(3);
      },
      kBlocks);
}

TEST(TiffTranscodeBlocks, UnknownBlocksKeptLittleEndianAndDroppedGoingLittle) {
  const auto list = [](B& b) {
    block(b, "zzzz", [](B& d) { d.u32(5).u16(6); });  // not descriptor-shaped
    block(b, "lyid", [](B& d) { d.u32(7); });
  };
  const Bytes le = build(list, true);
  std::vector<std::string> warnings;
  const Bytes be = *run(le, true, false, kBlocks, false, &warnings);
  EXPECT_TRUE(warnings.empty());
  // Kept: signature "MIB8", canonical key, big-endian length, body as
  // stored, padding copied.
  const Bytes kept = {'M', 'I', 'B', '8', 'z', 'z', 'z', 'z', 0, 0, 0, 6, 5, 0, 0, 0, 6, 0, 0, 0};
  EXPECT_EQ(Bytes(be.begin(), be.begin() + 20), kept);
  expect_round_trip(le);
  // Big → big copies the kept block.
  EXPECT_EQ(*run(be, false, false, kBlocks), be);

  // Big-endian data of unknown layout cannot go little-endian.
  const Bytes big = build(list, false);
  const Bytes little = *run(big, false, true, kBlocks, false, &warnings);
  EXPECT_EQ(little, build([](B& b) { block(b, "lyid", [](B& d) { d.u32(7); }); }, true));
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "zzzz block (6 bytes) dropped: its layout is unknown and cannot be "
                          "converted to the file's byte order"});
  // A descriptor-shaped unknown block converts.
  expect_converts([](B& b) { block(b, "abcd", [](B& d) { d.u32(3); empty_descriptor(d); }); },
                  kBlocks);
}

TEST(TiffTranscodeBlocks, FailingConverters) {
  // "phfl" version 4 has no layout.
  const auto list = [](B& b) {
    block(b, "phfl", [](B& d) { d.u16(4).u32(9); });
    block(b, "lyid", [](B& d) { d.u32(7); });
  };
  const Bytes le = build(list, true);
  std::vector<std::string> warnings;
  const Bytes be = *run(le, true, false, kBlocks, false, &warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "phfl block (6 bytes) kept as stored, in little-endian layout: "
                          "unsupported: zovov filter version 4"});
  EXPECT_EQ(Bytes(be.begin(), be.begin() + 4), (Bytes{'M', 'I', 'B', '8'}));
  expect_round_trip(le);

  const Bytes big = build(list, false);
  EXPECT_EQ(*run(big, false, true, kBlocks, false, &warnings),
            build([](B& b) { block(b, "lyid", [](B& d) { d.u32(7); }); }, true));
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "phfl block (6 bytes) dropped: unsupported: zovov filter version 4"});

  for (const bool le_order : {true, false}) {
    const auto same = run(le_order ? le : big, le_order, le_order, kBlocks);
    ASSERT_FALSE(same.has_value());
    EXPECT_EQ(same.error().message(),
              "invalid data: phfl block: unsupported: zovov filter version 4");
  }
}

TEST(TiffTranscodeBlocks, RunFailures) {
  struct Case {
    const char* name;
    bool from_le;
    Bytes input;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"data past the end", true,
       build([](B& b) { b.key("8BIM").key("lyid").u32(9).u32(1); }, true),
       "unexpected end of data at offset 12 (needed 5 more bytes)"},
      {"kept block past the end", false,
       build([](B& b) { b.raw("MIB8zzzz").n(9, 4).u32(1); }, false),
       "unexpected end of data at offset 12 (needed 5 more bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = run(c.input, c.from_le, !c.from_le, kBlocks);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().message(), c.message);
  }
}

TEST(TiffTranscodeBlocks, LongLengthsOfLargeDocuments) {
  // In a large document "lnk2" has an 8-byte length; "lnkD" keeps 4.
  const auto record = [](B& r) {
    r.key("liFA").i32(2).pascal("", 1).unicode(u"").key("    ").key("    ").u64(0).u8(0);
    r.raw("alias-8b");
  };
  expect_converts(
      [&](B& b) {
        block(b, "lnk2", [&](B& d) { d.region(record, 8).zeros(2); }, 4, true);
        block(b, "lnkD", [&](B& d) { d.region(record, 8).zeros(2); });
      },
      kBlocks, true);
}

TEST(TiffTranscodeBlocks, NestingLimit) {
  // Blocks inside layer records inside blocks: each level one deeper. A
  // block past depth 64 is kept as stored with a warning.
  const auto nest = [](B& b, int levels) {
    std::function<void(B&, int)> level = [&](B& d, int left) {
      if (left == 0) {
        block(d, "lyid", [](B& x) { x.u32(1); });
        return;
      }
      block(d, "Layr", [&](B& l) {
        l.i16(1).i32(0).i32(0).i32(0).i32(0).u16(0).key("8BIM").key("norm").u8(255).zeros(3);
        l.region([&](B& e) {
          e.u32(0).u32(0).pascal("", 4);
          level(e, left - 1);
        });
      });
    };
    level(b, levels);
  };
  expect_converts([&](B& b) { nest(b, 63); }, kBlocks);
  const Bytes deep = build([&](B& b) { nest(b, 64); }, true);
  std::vector<std::string> warnings;
  ASSERT_TRUE(run(deep, true, false, kBlocks, false, &warnings));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("limit exceeded: tagged block nesting too deep"), std::string::npos)
      << warnings[0];
}

// ---- Layer and mask information.

// One layer record with `channels` (id, data) and a mask body.
struct Layer {
  std::int32_t top = 0, left = 0, bottom = 2, right = 3;
  std::vector<std::pair<std::int16_t, Build>> channels;
  Build mask = [](B&) {};
  std::string name = "Layer";
  Build blocks = [](B&) {};
};

void layer_info(B& b, std::int16_t count, const std::vector<Layer>& layers, bool psb) {
  b.i16(count);
  for (const Layer& l : layers) {
    b.i32(l.top).i32(l.left).i32(l.bottom).i32(l.right).u16(static_cast<std::uint16_t>(l.channels.size()));
    for (const auto& [id, data] : l.channels) {
      B probe(b.le());
      data(probe);
      b.i16(id).n(probe.bytes().size(), psb ? 8 : 4);
    }
    b.key("8BIM").key("norm").u8(255).u8(0).u8(8).u8(0);
    b.region([&](B& e) {
      e.region(l.mask);
      e.region([](B& r) { r.raw("\0\0\xff\xff\0\0\xff\xff"); });
      e.pascal(l.name, 4);
      l.blocks(e);
    });
  }
  for (const Layer& l : layers) {
    for (const auto& [id, data] : l.channels) data(b);
  }
}

TEST(TiffTranscodeLayerInfo, RecordsMasksAndChannels) {
  Layer a;
  a.channels = {{-1, [](B& c) { c.u16(1).u16(3).u16(3).raw("\x01\x02\x03\x04\x05\x06"); }},
                {0, [](B& c) { c.u16(0).raw("rawpix"); }},
                {-2, [](B& c) { c.u16(1).u16(2).u16(2).u16(2).u16(2).raw("mask"); }}};
  // The user mask has 4 rows; its channel -2 takes 4 counts.
  a.mask = [](B& m) { m.i32(0).i32(0).i32(4).i32(4).u8(255).u8(0).zeros(2); };
  a.blocks = [](B& e) { block(e, "luni", [](B& d) { d.unicode(u"Layer").zeros(2); }, 2); };
  Layer b;
  b.top = 5;
  b.bottom = 1;  // bottom above top: 0 rows, only the method converts
  b.channels = {{0, [](B& c) { c.u16(1).raw("data") ; }}, {1, [](B&) {}}};
  b.name = "xyz";  // padding to 4 copied as stored
  b.mask = [](B&) {};
  for (const std::int16_t count : {std::int16_t{2}, std::int16_t{-2}}) {
    SCOPED_TRACE(count);
    expect_converts([&](B& x) { layer_info(x, count, {a, b}, false); x.zeros(2); }, kLayerInfo);
  }
}

TEST(TiffTranscodeLayerInfo, LargeDocumentLengthsAndCounts) {
  Layer a;
  a.channels = {{0, [](B& c) { c.u16(1).u32(3).u32(3).raw("abcdef"); }}};
  expect_converts([&](B& x) { layer_info(x, 1, {a}, true); }, kLayerInfo, true);
}

TEST(TiffTranscodeLayerInfo, MaskForms) {
  struct Case {
    const char* name;
    Build mask;
    std::int16_t real_rows;  // rows of channel -3
  };
  const std::vector<Case> cases = {
      {"parameters 0x0b first, then the real part",
       [](B& m) {
         m.i32(0).i32(0).i32(1).i32(1).u8(0).u8(0x10);
         m.u8(0x0b).u8(128).u64(1).u64(2);
         m.u8(0).u8(255).i32(0).i32(0).i32(3).i32(3);
       },
       3},
      {"parameters 0x04",
       [](B& m) {
         m.i32(0).i32(0).i32(1).i32(1).u8(0).u8(0x10);
         m.u8(0x04).u8(77);
         m.u8(0).u8(255).i32(0).i32(0).i32(3).i32(3);
       },
       3},
      {"real part only", [](B& m) {
         m.i32(0).i32(0).i32(1).i32(1).u8(0).u8(0);
         m.u8(0).u8(255).i32(0).i32(0).i32(2).i32(2);
       },
       2},
      {"17 bytes left: copied", [](B& m) {
         m.i32(0).i32(0).i32(1).i32(1).u8(0).u8(0).raw(std::string(17, 'r'));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layer l;
    l.mask = c.mask;
    const std::int16_t rows = c.real_rows;
    l.channels = {{-3, [rows](B& ch) {
                     ch.u16(1);
                     for (int i = 0; i < rows; ++i) ch.u16(1);
                     ch.raw("z");
                   }}};
    expect_converts([&](B& x) { layer_info(x, 1, {l}, false); }, kLayerInfo);
  }
}

TEST(TiffTranscodeLayerInfo, CountMinus32768IsTakenIn32Bits) {
  // 32768 records are announced: at least 34 bytes each must be there.
  const Bytes le = build([](B& b) { b.i16(-32768).zeros(100); }, true);
  const auto out = run(le, true, false, kLayerInfo);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().needed(), 34u * 32768 - 100);
}

TEST(TiffTranscodeLayerInfo, Errors) {
  Layer many;
  for (int i = 0; i < 65; ++i) many.channels.push_back({0, [](B&) {}});
  Layer sixty_four;
  for (int i = 0; i < 64; ++i) sixty_four.channels.push_back({0, [](B&) {}});
  expect_converts([&](B& x) { layer_info(x, 1, {sixty_four}, false); }, kLayerInfo);

  Layer one_byte;
  one_byte.channels = {{0, [](B& c) { c.u8(1); }}};
  struct Case {
    const char* name;
    Bytes input;
    PsdError::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"65 channels", build([&](B& x) { layer_info(x, 1, {many}, false); }, true),
       PsdError::LimitExceeded, "limit exceeded: too many channels in layer"},
      {"blend signature",
       build([](B& x) {
         x.i16(1).i32(0).i32(0).i32(0).i32(0).u16(0).key("8BPS").key("norm").zeros(8).zeros(30);
       }, true),
       PsdError::InvalidSignature,
       "invalid signature [56, 66, 80, 83], expected 8BIM (layer blend mode)"},
      {"channel length 1", build([&](B& x) { layer_info(x, 1, {one_byte}, false); }, true),
       PsdError::InvalidData, "invalid data: channel data length 1"},
      {"mask body shorter than its rectangle",
       build([](B& x) {
         Layer l;
         l.mask = [](B& m) { m.i32(0).i32(0); };
         layer_info(x, 1, {l}, false);
       }, true),
       PsdError::UnexpectedEof, "unexpected end of data at offset 8 (needed 4 more bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = run(c.input, true, false, kLayerInfo);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().kind(), c.kind);
    EXPECT_EQ(out.error().message(), c.message);
  }
}

}  // namespace
}  // namespace marblewick_psd::tiff::transcode
