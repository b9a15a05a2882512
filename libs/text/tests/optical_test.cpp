#include "libs/text/optical/profile.hpp"

#include "libs/text/fonts/face.hpp"
#include "libs/text/optical/cache.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace marblewick_text::optical {
namespace {

fonts::FaceRef fixture(const char* name) {
  std::ifstream in(std::string("testdata/") + name, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_FALSE(bytes.empty()) << name;
  return {fonts::FontBlob::make(std::move(bytes)), 0};
}

constexpr std::uint32_t kSpace = 1, kSquare = 2, kClosedSquare = 3, kHigh = 4;

TEST(OpticalProfile, SquareInBothOutlineFlavours) {
  for (const char* name : {"squares.ttf", "squares.otf"}) {
    const auto p = profile(fixture(name), {}, kSquare);
    ASSERT_TRUE(p) << name;
    EXPECT_FLOAT_EQ(p->advance, 0.6f);
    for (std::size_t i = 0; i < kBands; ++i) {
      const double h = band_height(i);
      if (h >= 0.0 && h < 0.7) {
        ASSERT_TRUE(p->left[i]) << name << i;
        EXPECT_FLOAT_EQ(*p->left[i], 0.1f);
        EXPECT_FLOAT_EQ(*p->right[i], 0.1f);
      } else {
        EXPECT_FALSE(p->left[i]) << name << i;
        EXPECT_FALSE(p->right[i]) << name << i;
      }
    }
    // Band 9 lies just below the baseline, band 10 just above.
    EXPECT_FALSE(p->left[9]);
    EXPECT_TRUE(p->left[10]);
  }
}

TEST(OpticalProfile, EmptyHighAndMissingGlyphs) {
  const auto font = fixture("squares.ttf");
  const auto space = profile(font, {}, kSpace);
  ASSERT_TRUE(space);
  EXPECT_FLOAT_EQ(space->advance, 0.25f);
  EXPECT_TRUE(std::none_of(space->left.begin(), space->left.end(), [](auto v) { return v.has_value(); }));
  const auto high = profile(font, {}, kHigh);
  ASSERT_TRUE(high);
  EXPECT_TRUE(std::none_of(high->left.begin(), high->left.end(), [](auto v) { return v.has_value(); }));
  EXPECT_FALSE(profile(font, {}, 99));
  EXPECT_FALSE(profile({fonts::FontBlob::make({1, 2, 3}), 0}, {}, 0));
  // All-zero coordinates are the default instance.
  const std::int16_t zeros[] = {0, 0};
  EXPECT_EQ(profile(font, zeros, kSquare)->left, profile(font, {}, kSquare)->left);
}

TEST(Flatten, ClosesOnlyOpenContoursAndSubdividesCurves) {
  Flatten f;
  f.move_to(0, 0);
  f.line_to(10, 0);
  f.line_to(0, 0);
  f.close();
  EXPECT_EQ(f.segments().size(), 2u);
  Flatten q;
  q.move_to(0, 0);
  q.quad_to(5, 10, 10, 0);
  q.curve_to(10, 5, 5, 5, 3, 1);
  EXPECT_EQ(q.segments().size(), 20u);
  EXPECT_EQ(q.segments()[7].x1, 10.0f);
  EXPECT_EQ(q.segments().back().x1, 3.0f);
  EXPECT_EQ(q.segments().back().y1, 1.0f);
}

TEST(Face, OpensAndMapsCharacters) {
  const auto face = fonts::Face::open(fixture("squares.ttf"));
  ASSERT_TRUE(face);
  EXPECT_EQ(face->units_per_em(), 1000u);
  EXPECT_EQ(face->glyph_of(U'A'), kSquare);
  EXPECT_EQ(face->glyph_of(U'B'), kClosedSquare);
  EXPECT_FALSE(face->glyph_of(U'Z'));
  EXPECT_EQ(face->advance(kSquare), 600.0f);
}

TEST(OpticalCache, PairAgainstTheFontsReference) {
  const auto font = fixture("squares.ttf");
  Cache cache;
  // Square next to square: gap 0.2 em in every shared band; the reference
  // "o" has gap 0.1 em: 1000 × (0.5384 × (0.1 − 0.2) − 0.0033) = −57.14.
  const auto v = cache.pair(font.blob.id(), font, {}, kSquare, kSquare);
  ASSERT_TRUE(v);
  EXPECT_NEAR(*v, -57.14f, 1e-3f);
  EXPECT_FALSE(cache.pair(font.blob.id(), font, {}, kSquare, kSpace));
  EXPECT_FALSE(cache.pair(font.blob.id(), font, {}, kHigh, kSquare));
  EXPECT_FALSE(cache.pair(7, {fonts::FontBlob::make({1, 2}), 0}, {}, 1, 1));
  const std::size_t cached = cache.size();
  cache.pair(font.blob.id(), font, {}, kSquare, kSquare);
  EXPECT_EQ(cache.size(), cached);
  const std::int16_t coords[] = {1};
  EXPECT_NE(font_key(1, 0, coords), font_key(1, 0, {}));
  EXPECT_NE(font_key(1, 0, {}), font_key(1, 1, {}));
}

}  // namespace
}  // namespace marblewick_text::optical
