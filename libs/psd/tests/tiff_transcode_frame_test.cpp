// The transcoder's primitives, regions and channel data, and action
// descriptors converted between byte orders.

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
using tiff_test::build;
using tiff_test::Bytes;
using tiff_test::expect_converts;
using tiff_test::run;

Bytes bytes(std::initializer_list<int> v) {
  Bytes out;
  for (const int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// An error case: the input (little-endian source), the operation, and what
// must come out.
struct ErrorCase {
  const char* name;
  Bytes input;
  tiff_test::Op op;
  PsdError::Kind kind;
  std::string message;
  std::uint64_t offset = 0;
  std::uint64_t needed = 0;
};

void expect_errors(const std::vector<ErrorCase>& cases, bool from_le = true, bool to_le = false) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = run(c.input, from_le, to_le, c.op);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().kind(), c.kind);
    EXPECT_EQ(out.error().message(), c.message);
    EXPECT_EQ(out.error().offset(), c.offset);
    EXPECT_EQ(out.error().needed(), c.needed);
  }
}

TEST(TiffTranscodeFrame, RowCountFromTopAndBottom) {
  EXPECT_EQ(row_count(10, 30), 20u);
  EXPECT_EQ(row_count(30, 10), 0u);
  EXPECT_EQ(row_count(-5, -5), 0u);
  EXPECT_EQ(row_count(-2147483647 - 1, 2147483647), 2147483647u);
  EXPECT_EQ(row_count(-1, 2147483646), 2147483647u);
}

TEST(TiffTranscodeFrame, NumbersSwapBytesCopyAndCodesReverse) {
  expect_converts(
      [](B& b) {
        b.u8(0xA1).u16(0x0102).i32(-2).u32(0x03040506).u64(0x0102030405060708ull);
        b.key("8BIM").raw("text").u16(7).u16(8).i32(9).u64(10);
      },
      [](Tx& t) -> Status {
        EXPECT_EQ(*t.u8(), 0xA1);
        EXPECT_EQ(*t.u16(), 0x0102);
        EXPECT_EQ(*t.i32(), -2);
        EXPECT_TRUE(t.f32());
        EXPECT_EQ(*t.f64(), 0x0102030405060708ull);
        EXPECT_EQ(*t.key(), code("8BIM"));
        EXPECT_TRUE(t.raw(4));
        EXPECT_TRUE(t.u16s(2));
        EXPECT_TRUE(t.i32s(1));
        return t.f64s(1);
      });
  // Little-endian "8BIM" is stored "MIB8".
  EXPECT_EQ(build([](B& b) { b.key("8BIM"); }, true), bytes({'M', 'I', 'B', '8'}));
}

TEST(TiffTranscodeFrame, EqualOrdersCopyEverything) {
  const Bytes input = bytes({1, 2, 3, 4, 5, 6, 7, 8, 'a', 'b', 'c', 'd'});
  for (const bool le : {true, false}) {
    const auto out = run(input, le, le, [](Tx& t) -> Status {
      EXPECT_TRUE(t.f64());
      return t.key().has_value() ? Status{} : Status{};
    });
    EXPECT_EQ(*out, input);
  }
}

TEST(TiffTranscodeFrame, RunsToTheEndCopyTheirPartialLastNumber) {
  // Five bytes: two u16 swapped and the odd byte copied; three u32 bytes
  // copied whole.
  auto out = run(bytes({1, 2, 3, 4, 5}), true, false, [](Tx& t) -> Status {
    t.u16s_to_end();
    return {};
  });
  EXPECT_EQ(*out, bytes({2, 1, 4, 3, 5}));
  out = run(bytes({1, 2, 3, 4, 5, 6, 7}), true, false, [](Tx& t) -> Status {
    t.u32s_to_end();
    return {};
  });
  EXPECT_EQ(*out, bytes({4, 3, 2, 1, 5, 6, 7}));
  // Up to n: stops quietly with one byte left.
  out = run(bytes({1, 2, 3}), true, false, [](Tx& t) -> Status {
    EXPECT_EQ(t.u16s_upto(9), 1u);
    return {};
  });
  EXPECT_EQ(*out, bytes({2, 1, 3}));
}

TEST(TiffTranscodeFrame, PascalPaddingCopiedAsStored) {
  struct Case {
    Bytes input;
    std::uint32_t align;
    std::uint64_t consumed;
  };
  const std::vector<Case> cases = {
      {bytes({0, 0xEE, 9}), 2, 2},                // length 0: one padding byte, kept
      {bytes({3, 'a', 'b', 'c', 9}), 4, 4},       // 1 + 3 is aligned: no padding
      {bytes({2, 'a', 'b', 9}), 1, 3},            // never pads
      {bytes({1, 'a', 0x55, 0x66, 9}), 4, 4},     // two padding bytes, not zeroed
  };
  for (const Case& c : cases) {
    Tx tx(c.input, true, false, false);
    ASSERT_TRUE(tx.pascal(c.align));
    EXPECT_EQ(tx.src.pos(), c.consumed);
    EXPECT_EQ(tx.out, Bytes(c.input.begin(), c.input.begin() + c.consumed));
  }
}

TEST(TiffTranscodeFrame, TextsAndIds) {
  expect_converts([](B& b) { b.unicode(u"Ab\u00e9"); }, [](Tx& t) { return t.unicode(); });
  expect_converts([](B& b) { b.unicode(u""); }, [](Tx& t) { return t.unicode(); });
  // A zero length announces a code, converted; any other a text, copied.
  expect_converts([](B& b) { b.id("Nm  "); }, [](Tx& t) { return t.id(); });
  expect_converts([](B& b) { b.id("layerXMP"); }, [](Tx& t) { return t.id(); });
  expect_converts([](B& b) { b.unicode(u"Class").id("null"); }, [](Tx& t) { return t.class_(); });
  EXPECT_EQ(build([](B& b) { b.id("layerXMP"); }, true),
            bytes({8, 0, 0, 0, 'l', 'a', 'y', 'e', 'r', 'X', 'M', 'P'}));
}

TEST(TiffTranscodeFrame, RleCountsAndChannelData) {
  // Three rows of 2-byte counts, then pixel data copied.
  expect_converts([](B& b) { b.u16(1).u16(2).u16(3).u16(4).raw("\x01\x02\x03"); },
                  [](Tx& t) { return t.channel_data(3, false); });
  // 4-byte counts in a large document, and when forced.
  expect_converts([](B& b) { b.u16(1).u32(2).u32(3).raw("pixels"); },
                  [](Tx& t) { return t.channel_data(2, false); }, true);
  expect_converts([](B& b) { b.u16(1).u32(2).u32(3).raw("pixels"); },
                  [](Tx& t) { return t.channel_data(2, true); });
  // Raw and ZIP data: only the method.
  expect_converts([](B& b) { b.u16(2).raw("zipped"); },
                  [](Tx& t) { return t.channel_data(100, false); });
  // Fewer bytes than the counts need: what is there is converted.
  auto out = run(bytes({1, 0, 5, 0, 6}), true, false, [](Tx& t) { return t.channel_data(9, false); });
  EXPECT_EQ(*out, bytes({0, 1, 0, 5, 6}));
}

TEST(TiffTranscodeFrame, RegionsRewriteTheirLengths) {
  // The body of a region is converted and its length written in the target
  // order; what the body left is copied.
  expect_converts([](B& b) { b.region([](B& r) { r.u16(5).raw("tail"); }); },
                  [](Tx& t) { return t.sized_region([](Tx& r) { return status_of(r.u16()); }); });
  expect_converts(
      [](B& b) { b.region([](B& r) { r.i32(5); }, 4, true); },
      [](Tx& t) { return t.sized_region_counting([](Tx& r) { return status_of(r.i32()); }); });
  expect_converts([](B& b) { b.region([](B& r) { r.u64(5); }, 8); },
                  [](Tx& t) { return t.long_region([](Tx& r) { return status_of(r.f64()); }); });
}

TEST(TiffTranscodeFrame, Errors) {
  const auto counting = [](Tx& t) { return t.sized_region_counting([](Tx&) { return Status{}; }); };
  expect_errors({
      {"short u16", bytes({1}), [](Tx& t) { return status_of(t.u16()); },
       PsdError::UnexpectedEof, "unexpected end of data at offset 0 (needed 1 more bytes)", 0, 1},
      {"short key", bytes({'M', 'I'}), [](Tx& t) { return status_of(t.key()); },
       PsdError::UnexpectedEof, "unexpected end of data at offset 0 (needed 2 more bytes)", 0, 2},
      {"unicode units checked first", bytes({3, 0, 0, 0, 'a', 0, 'b'}),
       [](Tx& t) { return t.unicode(); }, PsdError::UnexpectedEof,
       "unexpected end of data at offset 4 (needed 3 more bytes)", 4, 3},
      {"pascal text short", bytes({5, 'a'}), [](Tx& t) { return t.pascal(2); },
       PsdError::UnexpectedEof, "unexpected end of data at offset 1 (needed 4 more bytes)", 1, 4},
      {"channel data without method", bytes({1}),
       [](Tx& t) { return t.channel_data(1, false); }, PsdError::UnexpectedEof,
       "unexpected end of data at offset 0 (needed 1 more bytes)", 0, 1},
      {"counting length 3", bytes({3, 0, 0, 0}), counting, PsdError::InvalidData,
       "invalid data: length shorter than its own field"},
      {"region body short", bytes({9, 0, 0, 0, 1, 2}), counting, PsdError::UnexpectedEof,
       "unexpected end of data at offset 4 (needed 3 more bytes)", 4, 3},
      {"error inside a region counts from its body", bytes({2, 0, 0, 0, 1, 2}),
       [](Tx& t) { return t.sized_region([](Tx& r) { return r.i32s(2); }); },
       PsdError::UnexpectedEof, "unexpected end of data at offset 0 (needed 2 more bytes)", 0, 2},
  });
}

// ---- Descriptors.

// A descriptor holding a value of every kind and a reference of every form.
void every_value(B& b) {
  b.unicode(u"name").id("null").u32(15);
  b.id("obj ").key("obj ").u32(6);
  b.key("Clss").unicode(u"").id("Lyr ");
  b.key("Enmr").unicode(u"").id("Lyr ").id("Ordn").id("Trgt");
  b.key("Idnt").unicode(u"").id("Lyr ").i32(7);
  b.key("indx").unicode(u"").id("Lyr ").i32(8);
  b.key("name").unicode(u"").id("Lyr ").unicode(u"Layer 1");
  b.key("prop").unicode(u"").id("Prpr").id("Opct");
  b.id("Objc").key("Objc").unicode(u"").id("Clr ").u32(1).id("Rd  ").key("doub").u64(0x4059);
  b.id("GlbO").key("GlbO").unicode(u"").id("blob").u32(0);
  b.id("ObAr").key("ObAr").u32(1).unicode(u"").id("ObAr").u32(0);
  b.id("VlLs").key("VlLs").u32(2).key("long").i32(-1).key("bool").u8(1);
  b.id("comp").key("comp").u64(1ull << 40);
  b.id("UntF").key("UntF").key("#Prc").u64(0x4059000000000000ull);
  b.id("UnFl").key("UnFl").key("#Pxl").u32(2).u64(1).u64(2);
  b.id("TEXT").key("TEXT").unicode(u"hello");
  b.id("enum").key("enum").id("BlnM").id("blendDivide");
  b.id("type").key("type").unicode(u"").id("Lyr ");
  b.id("GlbC").key("GlbC").unicode(u"").id("Lyr ");
  b.id("alis").key("alis").u32(3).raw("abc");
  b.id("Pth ").key("Pth ").u32(2).raw("/x");
  b.id("tdta").key("tdta").u32(1).raw("z");
}

// A chain of `levels` descriptors, each the only value of the one around
// it; the innermost holds one long.
void nested_descriptors(B& b, int levels) {
  for (int i = 0; i < levels; ++i) {
    b.unicode(u"").id("null").u32(1).id("next");
    if (i + 1 < levels) b.key("Objc");
  }
  b.key("long").i32(1);
}

TEST(TiffTranscodeDescriptor, EveryValueAndReferenceKind) {
  expect_converts(every_value, [](Tx& t) { return t.descriptor(); });
  expect_converts([](B& b) { every_value(b.u32(16)); },
                  [](Tx& t) { return t.versioned_descriptor(); });
  expect_converts([](B& b) { b.unicode(u"").id("null").u32(1).id("list").key("VlLs").u32(0); },
                  [](Tx& t) { return t.descriptor(); });
}

TEST(TiffTranscodeDescriptor, NestingLimit) {
  // 64 descriptors hold their values; the 65th one's value is one level
  // too deep.
  expect_converts([](B& b) { nested_descriptors(b, 64); }, [](Tx& t) { return t.descriptor(); });
  const Bytes deep = build([](B& b) { nested_descriptors(b, 65); }, true);
  const auto out = run(deep, true, false, [](Tx& t) { return t.descriptor(); });
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().message(), "limit exceeded: descriptor nesting too deep");
  EXPECT_EQ(out.error().limit_id(), error::Limit::DescriptorNesting);
}

TEST(TiffTranscodeDescriptor, Errors) {
  const auto descriptor = [](Tx& t) { return t.descriptor(); };
  Bytes thousand = build([](B& b) { b.unicode(u"").id("null").u32(1000); }, true);
  const std::uint64_t head = thousand.size();
  thousand.resize(head + 9999);
  expect_errors({
      {"items checked before the first", thousand, descriptor, PsdError::UnexpectedEof,
       "unexpected end of data at offset " + std::to_string(head) + " (needed 1 more bytes)", head,
       1},
      {"unknown type", build([](B& b) { b.key("ab\"c"); }, true), [](Tx& t) { return t.value(); },
       PsdError::Unsupported, "unsupported: descriptor OSType \"ab\\\"c\""},
      {"unknown reference form", build([](B& b) { b.key("xyzw"); }, true),
       [](Tx& t) { return t.reference_item(); }, PsdError::Unsupported,
       "unsupported: reference item type \"xyzw\""},
      {"list count checked", build([](B& b) { b.key("VlLs").u32(3).u32(0); }, true),
       [](Tx& t) { return t.value(); }, PsdError::UnexpectedEof,
       "unexpected end of data at offset 8 (needed 8 more bytes)", 8, 8},
  });
}

TEST(TiffTranscodeDescriptor, TypeDescriptorStoredBigEndianInLittleEndianData) {
  // Version 50 and descriptor version 16 in big-endian order give the
  // structure away: it is read big-endian and written in the target order.
  const auto text_data = [](B& b) {
    b.u16(50).u32(16).unicode(u"").id("TxLr").u32(1).id("Txt ").key("TEXT").unicode(u"Hi");
  };
  const Bytes be = build(text_data, false);
  const Bytes le = build(text_data, true);
  const auto op = [](Tx& t) { return t.type_descriptor(50); };
  EXPECT_EQ(*run(be, true, false, op), be);
  EXPECT_EQ(*run(be, true, true, op), le);
  EXPECT_EQ(*run(le, true, false, op), be);
  // A failure consumes and writes nothing.
  Tx tx(bytes({1}), true, false, false);
  EXPECT_FALSE(tx.type_descriptor(1));
  EXPECT_EQ(tx.src.pos(), 0u);
  EXPECT_TRUE(tx.out.empty());
}

TEST(TiffTranscodeDescriptor, DescriptorShapedProbe) {
  const auto vd = [](B& b) { b.u32(16).unicode(u"").id("null").u32(0); };
  struct Case {
    const char* name;
    tiff_test::Build tail;
    bool shaped;
  };
  const std::vector<Case> cases = {
      {"alone", [](B&) {}, true},
      {"three zero bytes", [](B& b) { b.zeros(3); }, true},
      {"after a number", nullptr, true},
      {"four zero bytes", [](B& b) { b.zeros(4); }, false},
      {"a non-zero byte", [](B& b) { b.u8(1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tiff_test::Build f = [&](B& b) {
      if (!c.tail) b.u32(7);
      vd(b);
      if (c.tail) c.tail(b);
    };
    const Bytes le = build(f, true);
    Tx tx(le, true, false, false);
    tx.out = bytes({0xAA});
    EXPECT_EQ(tx.descriptor_shaped(), c.shaped);
    if (c.shaped) {
      tx.rest();
      Bytes expected = bytes({0xAA});
      const Bytes be = build(f, false);
      expected.insert(expected.end(), be.begin(), be.end());
      EXPECT_EQ(tx.out, expected);
    } else {
      EXPECT_EQ(tx.src.pos(), 0u);
      EXPECT_EQ(tx.out, bytes({0xAA}));
      EXPECT_EQ(tx.depth, 0u);
    }
  }
}

TEST(TiffTranscodeFrame, OutputRoomIsAdmittedFirst) {
  const Bytes input(100, 0);
  EXPECT_TRUE(Tx::with_room(input, true, false, false, 100).has_value());
  const auto refused = Tx::with_room(input, true, false, false, 99);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "limit exceeded: not enough memory for the layer data");
  EXPECT_EQ(transcode_blocks(input, false, true, false, 99).error().limit_id(),
            error::Limit::LayerDataMemory);
}

}  // namespace
}  // namespace marblewick_psd::tiff::transcode
