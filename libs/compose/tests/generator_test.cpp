// Generator fills over a fake tile renderer installed in the hook table:
// the tile walk, stitching, bounds, cancellation, error texts, the surface
// conversion, and the behaviour while no renderer is installed.

#include "zelvo/zelvo-generators/integrations/compose.hpp"

#include "libs/compose/buffer.hpp"
#include "libs/raster/pixel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace marblewick_compose::generator {
namespace {

using marblewick_geom::Rect;
using zelvo_generators::Parameters;
using zelvo_generators::RenderError;

// What the fake saw, and what it should do.
std::mutex g_mutex;
std::vector<Rect> g_tiles;
int g_fail_at = -1;  // the call that fails, -1 for none
RenderError g_failure = RenderError::cancelled();
std::atomic<bool>* g_cancel_after_first = nullptr;

// The colour of canvas pixel (x, y): a function of the position alone.
std::array<float, 4> colour_at(std::int32_t x, std::int32_t y) {
  return {static_cast<float>(x & 255) / 255.0f, static_cast<float>(y & 255) / 255.0f, 0.25f, 1.0f};
}

std::expected<Pixels, RenderError> fake_tile(const Parameters&, const Rect& bounds,
                                             const Rect& tile, const std::atomic<bool>&) {
  std::lock_guard lock(g_mutex);
  const int call = static_cast<int>(g_tiles.size());
  g_tiles.push_back(tile);
  EXPECT_EQ(tile.intersect(bounds), tile);
  if (call == g_fail_at) return std::unexpected(g_failure);
  if (g_cancel_after_first != nullptr) g_cancel_after_first->store(true);
  Pixels out;
  for (std::int32_t y = tile.y0; y < tile.y1; ++y) {
    for (std::int32_t x = tile.x0; x < tile.x1; ++x) out.push_back(colour_at(x, y));
  }
  return out;
}

// Installs the fake for one test and restores the table afterwards.
class GeneratorFill : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = install_hooks(Hooks{&fake_tile});
    g_tiles.clear();
    g_fail_at = -1;
    g_cancel_after_first = nullptr;
  }
  void TearDown() override { install_hooks(previous_); }

  Hooks previous_;
  std::atomic<bool> no_cancel_{false};
};

const Rect kBounds{-100, -50, 700, 450};

TEST_F(GeneratorFill, InsideTheBoundsInOneCall) {
  const Rect rect{-20, 10, 280, 300};
  const auto pixels = render_cancel(Parameters{}, kBounds, rect, no_cancel_);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(g_tiles, (std::vector<Rect>{rect}));
  EXPECT_EQ((*pixels)[0], colour_at(-20, 10));
  EXPECT_EQ(pixels->back(), colour_at(279, 299));
}

TEST_F(GeneratorFill, HalfOutsideIsStitchedWithATransparentRest) {
  const Rect rect{500, 300, 900, 600};  // bounds end at x 700, y 450
  const auto pixels = render_cancel(Parameters{}, kBounds, rect, no_cancel_);
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->size(), rect.area());
  // Tiles of at most 256 from the inside part's corner, row by row.
  EXPECT_EQ(g_tiles, (std::vector<Rect>{{500, 300, 700, 450}}));
  for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
    for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
      const auto& px = (*pixels)[static_cast<std::size_t>((y - 300) * 400 + (x - 500))];
      const bool inside = x < 700 && y < 450;
      const std::array<float, 4> expected = inside ? colour_at(x, y) : std::array<float, 4>{};
      ASSERT_EQ(px, expected) << x << "," << y;
    }
  }

  g_tiles.clear();
  const Buffer outside = render(Parameters{}, kBounds, {800, 0, 810, 5});
  EXPECT_TRUE(g_tiles.empty());
  EXPECT_EQ(outside.rect, (Rect{800, 0, 810, 5}));
  EXPECT_EQ(outside.pixels, (std::vector<std::array<float, 4>>(50, {0, 0, 0, 0})));
}

TEST_F(GeneratorFill, WiderThanOneCallIsWalkedInTiles) {
  const Rect wide_bounds{0, 0, 20000, 10};
  ASSERT_TRUE(render_cancel(Parameters{}, wide_bounds, {0, 0, 16384, 1}, no_cancel_));
  EXPECT_EQ(g_tiles.size(), 1u);
  g_tiles.clear();
  const auto pixels = render_cancel(Parameters{}, wide_bounds, {0, 0, 16385, 10}, no_cancel_);
  ASSERT_TRUE(pixels);
  ASSERT_EQ(g_tiles.size(), 65u);
  EXPECT_EQ(g_tiles[0], (Rect{0, 0, 256, 10}));
  EXPECT_EQ(g_tiles[64], (Rect{16384, 0, 16385, 10}));
  EXPECT_EQ((*pixels)[16384 + 9 * 16385], colour_at(16384, 9));
}

TEST_F(GeneratorFill, ErrorTexts) {
  Parameters one_colour;
  one_colour.palette.resize(1);
  const Rect rect{0, 0, 300, 300};
  EXPECT_EQ(render_cancel(one_colour, kBounds, rect, no_cancel_).error(),
            "Palette requires 2–16 colours");
  const marblewick_color::PixelFormat grey{marblewick_color::ColorMode::Grayscale,
                                           marblewick_color::SampleType::U8, false};
  EXPECT_EQ(surface(one_colour, kBounds, grey, no_cancel_).error(), "Palette requires 2–16 colours");
  EXPECT_EQ(render(one_colour, kBounds, rect).pixels.size(), 90'000u);
  EXPECT_TRUE(g_tiles.empty());

  std::atomic<bool> cancelled{true};
  EXPECT_EQ(render_cancel(Parameters{}, kBounds, rect, cancelled).error(),
            "generator rendering cancelled");
  EXPECT_EQ(surface(Parameters{}, kBounds, grey, cancelled).error(), "generator rendering cancelled");
  EXPECT_TRUE(g_tiles.empty());

  // The renderer's own errors, from the first failing tile of a stitched
  // render.
  const struct {
    RenderError error;
    const char* text;
  } failures[] = {
      {RenderError::cancelled(), "Generator rendering cancelled"},
      {RenderError::allocation(), "Not enough memory for generator tile"},
      {RenderError::invalid_bounds("Tile must lie within a positive canvas"),
       "Invalid generator bounds: Tile must lie within a positive canvas"},
  };
  for (const auto& f : failures) {
    g_tiles.clear();
    g_fail_at = 1;
    g_failure = f.error;
    EXPECT_EQ(render_cancel(Parameters{}, kBounds, {-200, -50, 300, 50}, no_cancel_).error(), f.text);
    EXPECT_EQ(g_tiles.size(), 2u);
    g_tiles.clear();
    const Buffer shown = render(Parameters{}, kBounds, {-200, -50, 300, 50});
    EXPECT_EQ(shown.pixels, (std::vector<std::array<float, 4>>(50'000, {0, 0, 0, 0})));
  }
}

TEST_F(GeneratorFill, SurfaceStoresTheFormatsSamples) {
  const marblewick_color::PixelFormat grey{marblewick_color::ColorMode::Grayscale,
                                           marblewick_color::SampleType::F32, true};
  const Rect bounds{-10, 0, 300, 20};
  auto out = surface(Parameters{}, bounds, grey, no_cancel_);
  ASSERT_TRUE(out);
  EXPECT_EQ(g_tiles, (std::vector<Rect>{{-10, 0, 246, 20}, {246, 0, 300, 20}}));
  float px[2];
  out->read_pixel(250, 7, px);
  const auto c = colour_at(250, 7);
  EXPECT_EQ(px[0], marblewick_raster::luma(c[0], c[1], c[2]));
  EXPECT_EQ(px[1], 1.0f);
  out->read_pixel(300, 7, px);  // outside the bounds: the default
  EXPECT_EQ(px[1], 0.0f);

  // A flag set during the first tile stops the walk before the second.
  std::atomic<bool> flag{false};
  g_tiles.clear();
  g_cancel_after_first = &flag;
  EXPECT_EQ(surface(Parameters{}, bounds, grey, flag).error(), "generator rendering cancelled");
  EXPECT_EQ(g_tiles.size(), 1u);
}

TEST(GeneratorFillUnbuilt, TransparentUntilARendererIsInstalled) {
  const Hooks previous = install_hooks(Hooks{});
  std::atomic<bool> no_cancel{false};
  EXPECT_EQ(render_cancel(Parameters{}, kBounds, {0, 0, 4, 4}, no_cancel).error(),
            "Invalid generator parameters: generator rendering is not built yet");
  const marblewick_color::PixelFormat rgb{marblewick_color::ColorMode::Rgb,
                                          marblewick_color::SampleType::U8, true};
  EXPECT_EQ(surface(Parameters{}, kBounds, rgb, no_cancel).error(),
            "Invalid generator parameters: generator rendering is not built yet");
  const Buffer shown = render(Parameters{}, kBounds, {0, 0, 4, 4});
  EXPECT_EQ(shown.pixels, (std::vector<std::array<float, 4>>(16, {0, 0, 0, 0})));
  EXPECT_EQ(installed_hooks().render_tile, nullptr);
  install_hooks(previous);
}

}  // namespace
}  // namespace marblewick_compose::generator
