#include "libs/compose/filter_mask.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace marblewick_compose::filter_mask {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::LayerMask;
using marblewick_geom::Rect;
using marblewick_raster::Surface;

constexpr PixelFormat kGrayF32{ColorMode::Grayscale, SampleType::F32, false};
constexpr PixelFormat kRgbaF32{ColorMode::Rgb, SampleType::F32, true};

Surface filled(const PixelFormat& format, const Rect& r, std::vector<float> v) {
  Surface s = Surface::new_(format);
  s.fill_rect(r, v);
  return s;
}

LayerMask uniform_mask(float value) {
  LayerMask mask = LayerMask::reveal_all();
  const std::array<float, 1> v{value};
  mask.surface = Surface::with_default({ColorMode::Grayscale, SampleType::F32, false}, v);
  return mask;
}

std::vector<float> at(const Surface& s, std::int32_t x, std::int32_t y) {
  std::vector<float> out(s.format().samples());
  s.read_pixel(x, y, out);
  return out;
}

TEST(FilterMask, GreyWithoutAlphaMixesAndUnmixes) {
  const Rect r{0, 0, 4, 4};
  const Surface u = filled(kGrayF32, r, {0.2f});
  const Surface f = filled(kGrayF32, r, {0.6f});
  const Surface mixed = mix(u, f, uniform_mask(0.25f));
  EXPECT_FLOAT_EQ(at(mixed, 1, 1)[0], 0.3f);
  const Surface back = unmix(u, mixed, uniform_mask(0.25f));
  EXPECT_FLOAT_EQ(at(back, 1, 1)[0], 0.6f);
  // Outside the content bounds the second surface's default stands.
  EXPECT_EQ(at(mixed, 10, 10)[0], 0.0f);
}

TEST(FilterMask, AlphaBlendsPremultipliedColours) {
  const Rect r{0, 0, 2, 2};
  const Surface u = filled(kRgbaF32, r, {1, 0, 0, 1});
  const Surface f = filled(kRgbaF32, r, {0, 0, 1, 0});
  EXPECT_EQ(at(mix(u, f, uniform_mask(0.5f)), 0, 0), (std::vector<float>{1, 0, 0, 0.5f}));
}

TEST(FilterMask, DisabledAndZeroMasks) {
  const Rect r{0, 0, 3, 1};
  Surface u = filled(kRgbaF32, r, {0.2f, 0.4f, 0.6f, 1});
  u.write_pixel(2, 0, std::vector<float>{0.9f, 0.9f, 0.9f, 0});  // transparent
  const Surface f = filled(kRgbaF32, r, {0.5f, 0.5f, 0.5f, 0.5f});

  LayerMask off = uniform_mask(0.0f);
  off.enabled = false;
  EXPECT_EQ(at(mix(u, f, off), 0, 0), at(f, 0, 0));
  EXPECT_EQ(at(unmix(u, f, off), 0, 0), at(f, 0, 0));

  const Surface hidden = mix(u, f, uniform_mask(0.0f));
  EXPECT_EQ(at(hidden, 0, 0), at(u, 0, 0));
  EXPECT_EQ(at(hidden, 2, 0), (std::vector<float>{0, 0, 0, 0}));
  const Surface unhidden = unmix(u, f, uniform_mask(0.0f));
  EXPECT_EQ(at(unhidden, 0, 0), at(u, 0, 0));
  EXPECT_EQ(at(unhidden, 2, 0), (std::vector<float>{0, 0, 0, 0}));
}

TEST(FilterMask, MismatchedFormatsGiveACopyOfTheSecondSurface) {
  const Rect r{0, 0, 2, 2};
  const Surface u = filled({ColorMode::Rgb, SampleType::U8, false}, r, {1, 1, 1});
  const Surface f = filled({ColorMode::Rgb, SampleType::U16, false}, r, {0.5f, 0.5f, 0.5f});
  const Surface out = mix(u, f, uniform_mask(0.5f));
  EXPECT_TRUE(out.tiles().begin()->second.same_tile(f.tiles().begin()->second));
  EXPECT_EQ(out, f);
}

TEST(FilterMask, UntouchedCellsKeepTheSecondSurfacesTiles) {
  // Content in cell (0, 0) of U and cell (2, 0) of F: the cell between has
  // no tile in either and stays without one; F's far tile is rewritten.
  Surface u = filled(kRgbaF32, {0, 0, 1, 1}, {1, 1, 1, 1});
  const Surface f = filled(kRgbaF32, {600, 0, 601, 1}, {1, 0, 0, 1});
  const Surface out = mix(u, f, uniform_mask(1.0f));
  EXPECT_EQ(out.tile({1, 0}), nullptr);
  EXPECT_EQ(at(out, 600, 0), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(at(out, 0, 0), (std::vector<float>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace marblewick_compose::filter_mask
