// Structured block bodies and effect blocks converted between byte orders.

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

void empty_descriptor(B& b) { b.u32(16).unicode(u"").id("null").u32(0); }

void colour(B& b) { b.u16(0).u16(1).u16(2).u16(3).u16(4); }

TEST(TiffTranscodeBodies, TypeLayer) {
  expect_converts(
      [](B& b) {
        b.u16(1);
        for (int i = 0; i < 6; ++i) b.u64(0x3FF0000000000000ull + i);
        b.u16(50);
        empty_descriptor(b);
        b.u16(1);
        empty_descriptor(b);
        b.i32(1).i32(2).i32(3).i32(4);
      },
      [](Tx& t) { return t.type_layer(); });
}

TEST(TiffTranscodeBodies, TypeLayerTextStoredBigEndian) {
  // A little-endian file whose text data is big-endian inside: converted to
  // big-endian, the text data is unchanged and the rest swapped.
  const auto head = [](B& b) {
    b.u16(1);
    for (int i = 0; i < 6; ++i) b.u64(i);
  };
  const auto tail = [](B& b) {
    b.u16(1);
    empty_descriptor(b);
    b.i32(1).i32(2).i32(3).i32(4);
  };
  B text(false);
  text.u16(50);
  empty_descriptor(text);
  B le(true), be(false);
  head(le);
  le.raw(text.bytes());
  tail(le);
  head(be);
  be.raw(text.bytes());
  tail(be);
  EXPECT_EQ(*run(le.bytes(), true, false, [](Tx& t) { return t.type_layer(); }), be.bytes());
}

TEST(TiffTranscodeBodies, Annotations) {
  const auto annotation = [](B& a) {
    a.key("txtA").u8(1).u8(0).u16(1);
    for (int i = 0; i < 8; ++i) a.i32(i);
    colour(a);
    a.pascal("me", 2).pascal("", 2).pascal("today", 2);
    a.region([](B& d) { d.key("txtC").u32(3).raw("abc"); }, 4, true);
  };
  // A count above the records present converts the records present.
  expect_converts(
      [&](B& b) {
        b.u16(2).u16(1).u32(5);
        b.region(annotation, 4, true);
        b.region(annotation, 4, true);
      },
      [](Tx& t) { return t.annotations(); });
  const Bytes short_len = build([](B& b) { b.u16(2).u16(1).u32(1).u32(3); }, true);
  const auto out = run(short_len, true, false, [](Tx& t) { return t.annotations(); });
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().message(), "invalid data: length shorter than its own field");
}

TEST(TiffTranscodeBodies, GradientMap) {
  for (const int version : {2, 3}) {
    SCOPED_TRACE(version);
    expect_converts(
        [version](B& b) {
          b.u16(static_cast<std::uint16_t>(version)).u8(0).u8(1);
          if (version == 3) b.key("Gcls");
          b.unicode(u"Map").u16(2);
          for (int i = 0; i < 2; ++i) b.i32(i).i32(50).u16(0).u16(1).u16(2).u16(3).u16(4).u16(0);
          b.u16(1).i32(4096).i32(50).u16(255);
          b.u16(1).u16(2).u16(3).u16(4).u32(99).u16(7).u16(8);
        },
        [](Tx& t) { return t.gradient_map(); });
  }
  // Older data ends after the interpolation.
  expect_converts([](B& b) { b.u16(2).u8(0).u8(0).unicode(u"").u16(0).u16(0).u16(1).u16(2); },
                  [](Tx& t) { return t.gradient_map(); });
}

TEST(TiffTranscodeBodies, Curves) {
  // Bitmap 5: channels 0 and 2, then the extension with one entry.
  expect_converts(
      [](B& b) {
        b.u8(0).u16(1).u32(5);
        b.u16(2).u16(0).u16(0).u16(255).u16(255);
        b.u16(1).u16(128).u16(64);
        b.key("Crv ").u16(4).u32(1).u16(0).u16(1).u16(10).u16(20);
      },
      [](Tx& t) { return t.curves(); });
}

TEST(TiffTranscodeBodies, PathRecords) {
  expect_converts(
      [](B& b) {
        b.u16(6).zeros(24);  // fill rule: copied
        b.u16(8).u16(1).raw(std::string(22, 'x'));
        b.u16(0).u16(3);
        for (int i = 0; i < 11; ++i) b.u16(0);
        for (const std::uint16_t knot : {1, 2, 4, 5, 7}) {
          b.u16(knot);
          for (int i = 0; i < 6; ++i) b.i32(0x01000000 * i + knot);
        }
        b.u16(9).raw(std::string(24, 'y'));  // unknown: copied
        b.raw(std::string(25, 'z'));         // short last record: copied
      },
      [](Tx& t) { return t.path_records(); });
  // The raw copies are really unchanged.
  const Bytes le = build([](B& b) { b.u16(9).raw(std::string(24, 'y')).u16(1); }, true);
  const Bytes be = *run(le, true, false, [](Tx& t) { return t.path_records(); });
  EXPECT_EQ(Bytes(be.begin() + 2, be.end()), Bytes(le.begin() + 2, le.end()));
}

TEST(TiffTranscodeBodies, MetadataSettingDropsWhatItCannotConvert) {
  const auto item = [](B& b, const char* key, const tiff_test::Build& data) {
    b.key("8BIM").key(key).u8(1).zeros(3).region(data);
  };
  const auto known = [&](B& b) {
    item(b, "cust", empty_descriptor);
    item(b, "mdyn", [](B& d) { d.u32(1).u32(2).u8(0); });
    item(b, "abcd", [](B& d) {
      d.u32(7);
      empty_descriptor(d);
    });
  };
  expect_converts(
      [&](B& b) {
        b.u32(3);
        known(b);
      },
      [](Tx& t) { return t.metadata_setting(); });

  // An unknown item that is not a descriptor: dropped between orders with a
  // warning, the count lowered; copied between equal orders.
  const auto with_odd = [&](B& b, std::uint32_t count, bool odd) {
    b.u32(count);
    known(b);
    if (odd) item(b, "zzzz", [](B& d) { d.u32(5); });
  };
  const Bytes le = build([&](B& b) { with_odd(b, 4, true); }, true);
  std::vector<std::string> warnings;
  const auto out = run(le, true, false, [](Tx& t) { return t.metadata_setting(); }, false, &warnings);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, build([&](B& b) { with_odd(b, 3, false); }, false));
  EXPECT_EQ(warnings,
            std::vector<std::string>{"shmd item zzzz dropped: unsupported: metadata item \"zzzz\""});
  EXPECT_EQ(*run(le, true, true, [](Tx& t) { return t.metadata_setting(); }), le);

  const Bytes hostile = build([](B& b) { b.u32(2).zeros(20); }, true);
  const auto refused = run(hostile, true, false, [](Tx& t) { return t.metadata_setting(); });
  EXPECT_EQ(refused.error().message(), "unexpected end of data at offset 4 (needed 12 more bytes)");
}

TEST(TiffTranscodeBodies, LinkedLayers) {
  const auto record = [](const char* type, std::int32_t version, std::uint64_t data_len,
                         const std::string& file) {
    return [=](B& r) {
      r.key(type).i32(version).pascal("id-1", 1).unicode(u"a.psd").key("8BPS").key("8BIM");
      r.u64(data_len).u8(1);
      empty_descriptor(r);
      if (std::string(type) == "liFE") {
        if (version >= 4) {
          r.i32(2024).u8(1).u8(2).u8(3).u8(4).u64(5).u64(6);
        } else {
          r.u64(7);
        }
      } else if (std::string(type) == "liFA") {
        r.raw("8 bytes!");
      } else {
        r.raw(file);
      }
      if (version >= 5) r.unicode(u"child");
      if (version >= 6) r.u64(8);
      if (version >= 7) r.u8(1);
      if (version < 5 && std::string(type) == "liFE" && version == 2) r.raw(file);
    };
  };
  // Each record is padded to 4 after its 8-byte length.
  const auto padded = [](B& b, const tiff_test::Build& body) {
    B probe(b.le());
    body(probe);
    b.region(body, 8);
    b.zeros((4 - probe.bytes().size() % 4) % 4);
  };
  expect_converts(
      [&](B& b) {
        padded(b, record("liFD", 7, 5, "EMBED"));
        padded(b, record("liFE", 4, 0, ""));
        padded(b, record("liFE", 2, 3, "abc"));
        padded(b, record("liFA", 5, 0, ""));
      },
      [](Tx& t) { return t.linked_layers(); });
  // A record of 1001 bytes is followed by 3 padding bytes.
  const auto big = [](B& b) {
    b.region([](B& r) {
       r.key("liFD").i32(2).pascal("", 1).unicode(u"").key("    ").key("    ").u64(0).u8(0);
       r.raw(std::string(1001 - 30, 'p'));
     }, 8).raw("\x01\x02\x03");
  };
  EXPECT_EQ(build(big, true).size(), 8u + 1001 + 3);
  expect_converts(big, [](Tx& t) { return t.linked_layers(); });
}

TEST(TiffTranscodeBodies, Patterns) {
  const auto channel = [](B& c, int method) {
    c.u32(1).region([method](B& r) {
      r.i32(8).i32(0).i32(0).i32(2).i32(3).u16(8).u8(static_cast<std::uint8_t>(method));
      if (method == 1) r.u16(3).u16(3);
      r.raw("pix");
    });
  };
  const auto pattern = [&](int mode) {
    return [=](B& p) {
      p.i32(1).i32(mode).u16(2).u16(3).unicode(u"Dots").pascal("uuid", 1);
      if (mode == 2) p.raw(std::string(768, 'c')).raw("more");
      p.i32(3).region([=](B& v) {
        v.i32(0).i32(0).i32(2).i32(3).i32(1);
        channel(v, 1);
        channel(v, 0);
        v.u32(1).u32(0);  // a written channel of length 0
      });
    };
  };
  const auto patterns = [&](B& b) {
    B probe(b.le());
    pattern(3)(probe);
    b.region(pattern(3)).zeros((4 - probe.bytes().size() % 4) % 4);
    b.u32(0);  // an empty record
    b.region(pattern(2));
  };
  expect_converts(patterns, [](Tx& t) { return t.patterns(); });
  // Pattern planes keep 2-byte RLE counts in a large document.
  expect_converts(patterns, [](Tx& t) { return t.patterns(); }, true);
}

// ---- Effects.

TEST(TiffTranscodeEffects, LegacyEffects) {
  const auto effect = [](B& b, const char* key, const tiff_test::Build& body) {
    b.key("8BIM").key(key).region(body);
  };
  const auto blend = [](B& b) { b.key("8BIM").key("norm"); };
  expect_converts(
      [&](B& b) {
        b.u16(0).u16(8);
        effect(b, "cmnS", [](B& e) { e.i32(0).u8(1).u16(0); });
        effect(b, "dsdw", [&](B& e) {  // version 2: native colour
          e.i32(2).i32(5).i32(75).i32(120).i32(5);
          colour(e);
          blend(e);
          e.u8(1).u8(1).u8(191);
          colour(e);
        });
        effect(b, "isdw", [&](B& e) {  // version 0: none
          e.i32(0).i32(5).i32(75).i32(120).i32(5);
          colour(e);
          blend(e);
          e.u8(1).u8(1).u8(191);
        });
        effect(b, "oglw", [&](B& e) {
          e.i32(2).i32(5).i32(0);
          colour(e);
          blend(e);
          e.u8(1).u8(191);
          colour(e);
        });
        effect(b, "iglw", [&](B& e) {  // 11 bytes left: invert and native colour
          e.i32(2).i32(5).i32(0);
          colour(e);
          blend(e);
          e.u8(1).u8(191).u8(1);
          colour(e);
        });
        effect(b, "bevl", [&](B& e) {
          e.i32(2).i32(120).i32(1).i32(5);
          blend(e);
          blend(e);
          colour(e);
          colour(e);
          e.u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);
          colour(e);
          colour(e);
        });
        effect(b, "sofi", [&](B& e) {
          e.i32(2);
          blend(e);
          colour(e);
          e.u8(255).u8(1);
          colour(e);
        });
        effect(b, "xxxx", [](B& e) { e.raw("opaque"); });  // no layout: copied
      },
      [](Tx& t) { return t.legacy_effects(); });
  // An inner glow with exactly 10 bytes after its opacity copies them.
  const auto glow10 = [&](B& b) {
    b.u16(0).u16(1);
    effect(b, "iglw", [&](B& e) {
      e.i32(0).i32(5).i32(0);
      colour(e);
      blend(e);
      e.u8(1).u8(191);
      e.raw("0123456789");
    });
  };
  const Bytes le = build(glow10, true);
  const Bytes be = *run(le, true, false, [](Tx& t) { return t.legacy_effects(); });
  EXPECT_EQ(be, build(glow10, false));
  EXPECT_EQ(Bytes(be.end() - 10, be.end()), Bytes(le.end() - 10, le.end()));
  // Count 7 with 6 effects: the loop ends with fewer than 12 bytes left.
  expect_converts(
      [&](B& b) {
        b.u16(0).u16(7);
        for (int i = 0; i < 6; ++i) effect(b, "cmnS", [](B& e) { e.i32(0).u8(1).u16(0); });
        b.raw("tail");
      },
      [](Tx& t) { return t.legacy_effects(); });
  const Bytes short_body = build([&](B& b) {
    b.u16(0).u16(1);
    effect(b, "cmnS", [](B& e) { e.u8(1).u16(0); });
  }, true);
  EXPECT_EQ(run(short_body, true, false, [](Tx& t) { return t.legacy_effects(); }).error().message(),
            "unexpected end of data at offset 0 (needed 1 more bytes)");
}

// A filter-effects item body: one effect of `channels` channels with every
// other one written, and a mask.
void filter_item(B& b, std::int32_t channels) {
  b.pascal("effect-id", 1).i32(1);
  b.region([channels](B& r) {
    r.i32(0).i32(0).i32(2).i32(4).i32(8).i32(channels);
    for (std::int32_t c = 0; c < channels + 2; ++c) {
      r.u32(c % 2 == 0 ? 1 : 0);
      if (c % 2 == 0) r.region([](B& p) { p.u16(1).u32(3).u32(3).raw("rle!"); }, 8);
    }
  }, 8);
  b.u8(1).i32(0).i32(0).i32(1).i32(1);
  b.region([](B& p) { p.u16(0).raw("m"); }, 8);
}

TEST(TiffTranscodeEffects, FilterEffects) {
  // 64 channels: 66 entries; planes always with 4-byte RLE counts.
  const auto block = [](B& b) {
    b.i32(3);
    B item(b.le());
    filter_item(item, 64);
    b.region([](B& i) { filter_item(i, 64); }, 8).zeros((4 - item.bytes().size() % 4) % 4);
    b.region([](B& i) { filter_item(i, 1); }, 8);
  };
  expect_converts(block, [](Tx& t) { return t.filter_effects(); });
  expect_converts(block, [](Tx& t) { return t.filter_effects(); }, true);

  struct Case {
    const char* name;
    tiff_test::Build tail;
    std::string error;  // empty: succeeds
  };
  const std::vector<Case> cases = {
      {"two zero bytes", [](B& b) { b.zeros(2); }, ""},
      {"two other bytes", [](B& b) { b.u8(0).u8(1); },
       "invalid data: filter effects: 2 unexpected bytes after the data"},
      {"five bytes", [](B& b) { b.zeros(5); },
       "invalid data: filter effects: 5 unexpected bytes after the data"},
      {"65 channels", [](B& b) { b.region([](B& i) { filter_item(i, 65); }, 8); },
       "limit exceeded: filter effects: too many channels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes le = build([&](B& b) {
      b.i32(3).region([](B& i) { filter_item(i, 0); }, 8);
      c.tail(b);
    }, true);
    const auto out = run(le, true, false, [](Tx& t) { return t.filter_effects(); });
    if (c.error.empty()) {
      EXPECT_TRUE(out.has_value());
    } else {
      ASSERT_FALSE(out.has_value());
      EXPECT_EQ(out.error().message(), c.error);
    }
  }
}

}  // namespace
}  // namespace marblewick_psd::tiff::transcode
