// Glyphs drawn by the engine's own rasteriser against FreeType's unhinted
// anti-aliased rendering of the same outline at the same size and offset.
// Debian fonts are found through fontconfig, never by path.

#include "libs/text/fonts/embedded.hpp"
#include "libs/text/fonts/face.hpp"
#include "libs/text/render/rasterize.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace marblewick_text::render {
namespace {

std::vector<std::uint8_t> fontconfig_file(const char* family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::vector<std::uint8_t> bytes;
  FcChar8* file = nullptr;
  FcChar8* found = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
      std::string(reinterpret_cast<const char*>(found)) == family) {
    std::ifstream in(reinterpret_cast<const char*>(file), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return bytes;
}

struct Diff {
  double max = 0.0;
  double mean = 0.0;
};

// Renders character `c` at `size` pixels both ways, origin at (64, 96).
Diff compare(const fonts::FontBlob& blob, char32_t c, float size) {
  const auto face = fonts::Face::open({blob, 0});
  EXPECT_TRUE(face);
  const auto glyph = face->glyph_of(c);
  EXPECT_TRUE(glyph);
  layout::TextLayout l;
  l.faces.push_back({{blob, 0}, {}, size, 0.0f, false});
  l.glyphs.push_back({0, *glyph, 64.0f, 96.0f, 0, layout::GlyphKind::Horizontal});
  marblewick_doc::text::CharStyle style;
  style.color = {marblewick_color::ColorMode::Rgb, {0, 0, 0, 0}, 1.0f};
  l.styles.push_back(style);
  const marblewick_color::PixelFormat format{marblewick_color::ColorMode::Rgb,
                                             marblewick_color::SampleType::F32, true};
  const auto ours = rasterize_warped(l, marblewick_geom::Affine::identity(), format,
                                     marblewick_doc::text::AntiAlias::Smooth, nullptr);

  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face ft;
  FT_New_Memory_Face(lib, blob.bytes().data(), static_cast<FT_Long>(blob.size()), 0, &ft);
  FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
  FT_Load_Glyph(ft, *glyph, FT_LOAD_NO_HINTING);
  FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL);
  const FT_Bitmap& bm = ft->glyph->bitmap;
  Diff d;
  std::size_t count = 0;
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 192; ++x) {
      float px[4] = {};
      ours.surface.read_pixel(x, y, px);
      const int col = x - 64 - ft->glyph->bitmap_left;
      const int row = y - 96 + ft->glyph->bitmap_top;
      double theirs = 0.0;
      if (col >= 0 && row >= 0 && col < static_cast<int>(bm.width) && row < static_cast<int>(bm.rows)) {
        theirs = bm.buffer[row * bm.pitch + col] / 255.0;
      }
      const double diff = std::fabs(px[3] - theirs);
      if (px[3] > 0.0f || theirs > 0.0) {
        d.max = std::max(d.max, diff);
        d.mean += diff;
        ++count;
      }
    }
  }
  if (count) d.mean /= static_cast<double>(count);
  FT_Done_Face(ft);
  FT_Done_FreeType(lib);
  return d;
}

// FreeType's smooth rasteriser flattens curves to within about a quarter of
// a pixel and quantises the scaled outline to 1/64 pixel, while ours
// flattens to 0.03 pixel and accumulates exact areas: on curves single edge
// pixels differ by up to about 0.15, on average by less than 2/255; on
// straight edges by the quantisation only.
TEST(FreetypeCompare, TrueTypeAndCffGlyphs) {
  const auto dejavu = fontconfig_file("DejaVu Sans");
  ASSERT_FALSE(dejavu.empty());
  const auto inter = fonts::embedded_fonts().front().blob;  // CFF outlines
  ASSERT_GT(inter.size(), 0u);
  for (const char32_t c : {U'g', U'O', U'a', U'&'}) {
    for (const auto& blob : {fonts::FontBlob::make(dejavu), inter}) {
      const Diff d = compare(blob, c, 48.0f);
      EXPECT_LE(d.max, 0.25) << static_cast<char>(c);
      EXPECT_LT(d.mean, 2.0 / 255.0) << static_cast<char>(c);
    }
  }
  // Straight edges: the stem of "l" and the bars of "E".
  for (const char32_t c : {U'l', U'E'}) {
    const Diff d = compare(fonts::FontBlob::make(dejavu), c, 40.0f);
    EXPECT_LE(d.max, 3.0 / 255.0) << static_cast<char>(c);
  }
}

}  // namespace
}  // namespace marblewick_text::render
