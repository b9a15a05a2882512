// Document patterns: content-derived ids, display names, lookup and equality.

#include "libs/doc/pattern.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace marblewick_doc::pattern {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_raster::Surface;

constexpr PixelFormat kGray8{ColorMode::Grayscale, SampleType::U8, false};
constexpr PixelFormat kGray16{ColorMode::Grayscale, SampleType::U16, false};
constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr PixelFormat kRgbF32{ColorMode::Rgb, SampleType::F32, false};

// Writes one pixel's bytes at document position (x, y).
void set_pixel(Surface& s, int x, int y, const void* pixel) {
  const std::size_t size = s.format().pixel_bytes();
  auto& tile = s.tile_mut({x / 256, y / 256});
  auto lease = tile.bytes_mut();
  std::memcpy(lease.bytes().data() + (std::size_t(y % 256) * 256 + x % 256) * size, pixel, size);
}

void set_gray8(Surface& s, int x, int y, std::uint8_t v) { set_pixel(s, x, y, &v); }

// A 258 x 2 grey pattern across two tile columns, with pixels set on both
// sides of the tile edge and on both rows.
Surface stripes() {
  Surface s = Surface::new_(kGray8);
  set_gray8(s, 255, 1, 255);
  set_gray8(s, 256, 0, 51);
  set_gray8(s, 257, 1, 255);
  return s;
}

Pattern named(std::string id, std::string name) {
  return Pattern{std::move(id), std::move(name), 1, 1, Surface::new_(kGray8)};
}

// Ids worked out independently of this code (FNV-1a over the name, the
// little-endian size and the samples' float bits, then over the format's
// debug text): they pin the byte layout, the sample order across tiles and
// the decoding of each sample type.
TEST(PatternId, WorkedValues) {
  Surface wide = Surface::new_(kRgbF32);
  const float rgb[3] = {-0.5f, 2.0f, 0.25f};
  set_pixel(wide, 0, 0, rgb);
  const float half[1] = {0.5f};
  struct Case {
    std::string name;
    Surface surface;
    std::uint32_t width, height;
    const char* id;
  };
  const Case cases[] = {
      {"Dots", Surface::new_(kRgba8), 2, 1, "96abc027-1526-353a-e451-6da5b86315eb"},
      {"", Surface::new_(PixelFormat{}), 0, 0, "a8c7f832-281a-39c5-841d-2230e6de174b"},
      {"Grey stripes", stripes(), 258, 2, "23e99e59-ba8d-56d0-c244-f9b854bf0e9a"},
      {"Half", Surface::with_default(kGray16, half), 3, 1, "94448c39-9837-8367-6749-9b49d24bc782"},
      {"Wide", wide, 2, 1, "cceb835e-81a6-d476-2270-85386969b040"},
      {"\xC3\x9Cn\xC3\xAF", Surface::new_(kGray8), 1, 1, "ec4ee02e-4f8d-ffe6-d5bd-ebf93d3089f0"},
  };
  for (const Case& c : cases) {
    const Pattern p = Pattern::new_(c.name, c.surface, c.width, c.height);
    EXPECT_EQ(p.id, c.id) << c.name;
    EXPECT_EQ(p.id.size(), 36u);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
  }
}

TEST(PatternId, SameContentSameIdAnyChangeAnotherId) {
  const std::string base = Pattern::new_("Grey stripes", stripes(), 258, 2).id;
  EXPECT_EQ(Pattern::new_("Grey stripes", stripes(), 258, 2).id, base);

  Surface one_sample = stripes();
  set_gray8(one_sample, 257, 1, 254);
  Surface outside = stripes();
  set_gray8(outside, 258, 0, 9);  // beyond the tile rectangle: not hashed
  Surface rgb = Surface::new_(PixelFormat{ColorMode::Rgb, SampleType::U8, false});
  EXPECT_NE(Pattern::new_("Grey stripes", one_sample, 258, 2).id, base);
  EXPECT_EQ(Pattern::new_("Grey stripes", outside, 258, 2).id, base);
  EXPECT_NE(Pattern::new_("Grey stripes ", stripes(), 258, 2).id, base);
  EXPECT_NE(Pattern::new_("Grey stripes", stripes(), 257, 2).id, base);
  EXPECT_NE(Pattern::new_("Grey stripes", stripes(), 258, 3).id, base);

  // Only the format differs: the samples of an empty 8-bit grey and an
  // empty 16-bit grey surface decode alike, so the second hash tells them apart.
  const Pattern g8 = Pattern::new_("p", Surface::new_(kGray8), 4, 4);
  const Pattern g16 = Pattern::new_("p", Surface::new_(kGray16), 4, 4);
  EXPECT_EQ(g8.id.substr(0, 18), g16.id.substr(0, 18));
  EXPECT_NE(g8.id, g16.id);
}

TEST(PatternId, KeepsTheWholeSurfaceItWasHanded) {
  Surface s = stripes();
  set_gray8(s, 600, 600, 7);
  const Pattern p = Pattern::new_("p", s, 2, 2);
  EXPECT_EQ(p.surface.tiles().size(), s.tiles().size());
  for (const auto& [pos, tile] : s.tiles()) EXPECT_TRUE(p.surface.tile(pos)->same_tile(tile));
}

TEST(PatternDisplayName, Cases) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"Bubbles", "Bubbles"},
      {std::string("Bubbles\0\0", 9), "Bubbles"},
      {"Bubbles  ", "Bubbles  "},                   // blanks stay
      {std::string(" Dots \0", 7), " Dots "},
      {"$$$/Patterns/Bubbles=Bubbles", "Bubbles"},
      {"$$$/Key=a=b", "a=b"},                       // from just after the first '='
      {"$$$/Patterns/Bubbles", "$$$/Patterns/Bubbles"},  // no '=': shown whole
      {std::string("$$$/K=Shown\0", 12), "Shown"},
      {"$$$/=", ""},
      {"$$$=x", "$$$=x"},                           // not the keyed prefix
      {"x$$$/k=v", "x$$$/k=v"},
      {std::string("\0\0", 2), ""},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(display_name(c.name), c.shown) << c.name;
}

TEST(PatternFind, Cases) {
  const std::vector<Pattern> list{
      named("id-1", "$$$/Pat/Stripes=Stripes"),
      named("id-2", "Bubbles"),
      named("id-3", std::string("Gr\xC3\xBCn\0", 5)),
      named("id-4", "stripes"),
      named("id-5", "Bubbles"),
  };
  struct Case {
    std::string id;
    std::string name;
    int found;  // index into list, -1 for none
  };
  const Case cases[] = {
      {"id-5", "Bubbles", 4},        // the id wins over an earlier name match
      {"id-2", "", 1},
      {"nope", "Bubbles", 1},        // an unknown id falls through to the name
      {"", "", -1},
      {"nope", "", -1},
      {"", "Bubbles", 1},            // the first of equal names
      {"", "BUBBLES", 1},            // display names, ASCII case ignored
      {"", "stripes", 3},            // an exact name later beats a display match earlier
      {"", "Stripes", 0},
      {"", "$$$/Other=STRIPES", 0},  // the given name's display name is compared
      {"", std::string("Bubbles\0", 8), 1},
      {"", std::string("Gr\xC3\xBCn\0", 5), 2},
      {"", "GR\xC3\xBCN", 2},
      {"", "Gr\xC3\x9Cn", -1},       // non-ASCII letters are compared as bytes
      {"", "Bubble", -1},
      {"ID-2", "", -1},              // ids are compared byte for byte
  };
  for (const Case& c : cases) {
    const Pattern* got = find(list, c.id, c.name);
    EXPECT_EQ(got, c.found < 0 ? nullptr : &list[c.found]) << c.id << " / " << c.name;
  }
  EXPECT_EQ(find({}, "id-1", "Bubbles"), nullptr);
}

TEST(PatternEquality, ComparesFieldsAndPixels) {
  const Pattern a = Pattern::new_("p", stripes(), 258, 2);
  EXPECT_EQ(a, a);
  Pattern b = a;  // shares the tiles
  EXPECT_EQ(a, b);

  // A stored tile of default pixels holds the same pixels as no tile.
  b.surface.tile_mut({3, 3});
  EXPECT_EQ(a, b);
  EXPECT_EQ(b, a);
  set_gray8(b.surface, 3 * 256 + 5, 3 * 256, 1);
  EXPECT_NE(a, b);
  EXPECT_NE(b, a);

  // Equal bytes in distinct tiles.
  Pattern c = Pattern::new_("p", stripes(), 258, 2);
  EXPECT_EQ(a, c);
  set_gray8(c.surface, 0, 0, 1);
  EXPECT_NE(a, c);

  Pattern d = a;
  d.name = "q";
  EXPECT_NE(a, d);
  d = a;
  d.height = 3;
  EXPECT_NE(a, d);

  // Another default pixel or format is another plane of pixels.
  const float grey[1] = {0.5f};
  EXPECT_NE(named("i", "n"), (Pattern{"i", "n", 1, 1, Surface::with_default(kGray8, grey)}));
  EXPECT_NE(named("i", "n"), (Pattern{"i", "n", 1, 1, Surface::new_(kGray16)}));
}

}  // namespace
}  // namespace marblewick_doc::pattern
