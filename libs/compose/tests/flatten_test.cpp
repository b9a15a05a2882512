#include "libs/compose/flatten.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "libs/compose/proxy.hpp"
#include "libs/doc/document.hpp"
#include "libs/raster/surface.hpp"

namespace {

namespace doc = marblewick_doc;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;

doc::Document document(std::uint32_t w, std::uint32_t h) {
  doc::Document d;
  d.width = w;
  d.height = h;
  return d;
}

TEST(Thumbnail, SizesNeverEnlargeAndRoundHalfAway) {
  struct Case {
    std::uint32_t w, h, max_side, tw, th;
  };
  for (const Case c : {Case{4000, 3000, 256, 256, 192}, Case{10000, 8000, 256, 256, 205},
                       Case{100, 50, 256, 100, 50},
                       Case{0, 50, 256, 1, 50}}) {
    const auto thumb = marblewick_compose::thumbnail_buffer(document(c.w, c.h), c.max_side);
    EXPECT_EQ(thumb.rect, (Rect{0, 0, int(c.tw), int(c.th)})) << c.w << "x" << c.h;
  }
}

TEST(CompositeToSurface, TransparentAreasHoldZeroSamplesWithAlpha) {
  doc::Document d = document(4, 4);
  doc::Layer layer = doc::Layer::raster("r", {ColorMode::Rgb, SampleType::F32, true});
  std::get<doc::Raster>(layer.content).surface.fill_rect({0, 0, 2, 4}, std::vector<float>{1, 0, 0, 1});
  d.layers = {layer};
  const PixelFormat grey_alpha{ColorMode::Grayscale, SampleType::U8, true};
  const auto with_alpha = marblewick_compose::composite_to_surface(d, {0, 0, 4, 4}, grey_alpha, std::nullopt);
  std::vector<float> px(2);
  with_alpha.read_samples_into({3, 0, 4, 1}, px);
  EXPECT_EQ(px, (std::vector<float>{0, 0}));
  with_alpha.read_samples_into({0, 0, 1, 1}, px);
  EXPECT_NEAR(px[0], 76.0f / 255.0f, 1e-6f);  // 0.299 of red: 76.245 in 8 bits
  EXPECT_EQ(px[1], 1.0f);

  const PixelFormat rgb{ColorMode::Rgb, SampleType::U8, false};
  const auto over_white = marblewick_compose::composite_to_surface(d, {0, 0, 4, 4}, rgb, std::array<float, 3>{1, 1, 1});
  std::vector<float> rgb_px(3);
  over_white.read_samples_into({3, 3, 4, 4}, rgb_px);
  EXPECT_EQ(rgb_px, (std::vector<float>{1, 1, 1}));
}

TEST(Proxy, SizeFactorAndPointSampling) {
  doc::Document d = document(1000, 750);
  EXPECT_EQ(marblewick_compose::proxy::proxy_document(d, 1).width, 1000u);
  const doc::Document small = marblewick_compose::proxy::proxy_document(d, 3);
  EXPECT_EQ(small.width, 334u);
  EXPECT_EQ(small.height, 250u);

  auto surface = marblewick_raster::Surface::new_({ColorMode::Grayscale, SampleType::U8, false});
  surface.fill_rect({8, 12, 9, 13}, std::vector<float>{1});
  surface.fill_rect({-1, -1, 0, 0}, std::vector<float>{1});
  const auto reduced = marblewick_compose::proxy::downsample(surface, 4);
  std::vector<float> v(1);
  reduced.read_samples_into({2, 3, 3, 4}, v);
  EXPECT_EQ(v[0], 1.0f);  // (8, 12) lands at (2, 3)
  reduced.read_samples_into({-1, -1, 0, 0}, v);
  EXPECT_EQ(v[0], 0.0f);  // (-1, -1) samples (-4, -4): the default
}

TEST(Proxy, ArtboardsAndSmartObjectsScale) {
  doc::Layer board = doc::Layer::new_("b", doc::Group{.children = {}, .artboard = std::nullopt});
  std::get<doc::Group>(board.content).artboard =
      doc::comps::Artboard{.rect = {-5, 0, 7, 9}, .background = doc::comps::BackgroundWhite{}, .preset = ""};
  marblewick_compose::proxy::shrink_layer(board, 2);
  EXPECT_EQ(std::get<doc::Group>(board.content).artboard->rect, (Rect{-2, 0, 4, 5}));
}

TEST(Proxy, FaithfulUnlessVisibleEffectsOrVectorMasks) {
  doc::Document d = document(8, 8);
  doc::Layer layer = doc::Layer::raster("r", {ColorMode::Rgb, SampleType::U8, true});
  doc::effects::StrokeEffect stroke;
  stroke.value.common.enabled = true;
  layer.effects.items.push_back(stroke);
  layer.visible = false;
  d.layers = {layer};
  EXPECT_TRUE(marblewick_compose::proxy::proxy_faithful(d));
  d.layers[0].visible = true;
  EXPECT_FALSE(marblewick_compose::proxy::proxy_faithful(d));
  d.layers[0].effects.enabled = false;
  EXPECT_TRUE(marblewick_compose::proxy::proxy_faithful(d));
  d.layers[0].vector_mask = doc::vector::VectorMask{};
  d.layers[0].vector_mask->enabled = true;  // no knots: still faithful
  EXPECT_TRUE(marblewick_compose::proxy::proxy_faithful(d));
}

}  // namespace
