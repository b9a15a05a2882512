#include "libs/compose/native_lab.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "libs/color/convert.hpp"
#include "libs/doc/document.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose::native_lab {
namespace {

namespace doc = marblewick_doc;
namespace adj = marblewick_doc::adjust;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_raster::Surface;
using Lab = std::array<float, 4>;  // stored L, a, b, alpha

constexpr PixelFormat kLabaF32{ColorMode::Lab, SampleType::F32, true};
constexpr PixelFormat kLabF32{ColorMode::Lab, SampleType::F32, false};
constexpr float N = NEUTRAL_AB;

Surface row_surface(std::vector<Lab> row, const PixelFormat& format = kLabaF32) {
  Surface s = Surface::new_(format);
  for (std::size_t x = 0; x < row.size(); ++x) s.write_pixel(static_cast<std::int32_t>(x), 0, row[x]);
  return s;
}

doc::Layer raster(std::vector<Lab> row, const PixelFormat& format = kLabaF32) {
  return doc::Layer::new_("raster", doc::Raster{row_surface(std::move(row), format)});
}

doc::Layer adjustment(adj::Adjustment a) { return doc::Layer::new_("adjustment", std::move(a)); }

Item pixels(const Surface& s, float opacity = 1.0f) {
  return Item{&s, nullptr, opacity, s.content_bounds()};
}

Item operation(adjust::LabOp op, float opacity = 1.0f,
               const doc::LayerMask* mask = nullptr) {
  return Item{std::move(op), mask, opacity, std::nullopt};
}

std::vector<Lab> composite_row(const LabStack& stack, const Rect& rect) {
  std::vector<float> result, samples, mask;
  stack.composite(rect, result, samples, mask);
  std::vector<Lab> out(result.size() / 4);
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (std::size_t k = 0; k < 4; ++k) out[i][k] = result[i * 4 + k];
  }
  return out;
}

void expect_lab(const Lab& got, const Lab& want, const char* what, float tolerance = 1e-6f) {
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " [" << k << "]";
}

TEST(NativeLab, DeclinesDocumentsOutsideTheSimpleSet) {
  struct Row {
    const char* what;
    std::function<void(doc::Document&)> setup;
    bool flattens;
    bool renders;
  };
  adj::Curves rgb_curves;
  adj::Levels lab_levels;
  lab_levels.space = adj::ToneSpace::Lab;
  doc::Layer feathered = raster({});
  feathered.mask = doc::LayerMask::reveal_all();
  feathered.mask->feather = 2.0f;
  const auto with = [](doc::Layer layer) {
    return [layer](doc::Document& d) { d.layers.push_back(layer); };
  };
  const Row rows[] = {
      {"Lab raster layers only", [](doc::Document&) {}, true, false},
      {"Invert", with(adjustment(adj::Invert{})), true, true},
      {"Levels in Lab", with(adjustment(lab_levels)), true, true},
      {"Curves in Rgb", with(adjustment(rgb_curves)), false, false},
      {"Hue/Saturation", with(adjustment(adj::HueSaturation{})), false, false},
      {"Gradient Map", with(adjustment(adj::GradientMap{})), false, false},
      {"CMYK surface", with(raster({}, {ColorMode::Cmyk, SampleType::U8, true})), false, false},
      {"feathered mask", with(feathered), false, false},
      {"fill layer", with(doc::Layer::new_("fill", doc::Fill{})), false, false},
  };
  for (const Row& row : rows) {
    doc::Document d = doc::Document::new_("lab", 2, 1, ColorMode::Lab, SampleType::U8);
    d.layers.push_back(raster({{0.5f, N, N, 1}}));
    row.setup(d);
    EXPECT_EQ(flatten_lab(d, {0, 0, 2, 1}, kLabaF32, false).has_value(), row.flattens) << row.what;
    EXPECT_EQ(render_lab(d, {0, 0, 2, 1}, 1).has_value(), row.renders) << row.what;
    EXPECT_FALSE(flatten_lab(d, {0, 0, 2, 1}, {ColorMode::Rgb, SampleType::U8, true}, false))
        << row.what << ": the format must be Lab";
    d.mode = ColorMode::Cmyk;
    EXPECT_FALSE(render_lab(d, {0, 0, 2, 1}, 1)) << row.what << ": the document must be Lab";
    EXPECT_FALSE(flatten_lab(d, {0, 0, 2, 1}, kLabaF32, false)) << row.what;
  }
}

TEST(NativeLab, PixelsMixBottomFirstOnStoredValues) {
  const Surface bottom = row_surface({{0.21f, 0.3f, 0.4f, 1}, {0.2f, 0.9f, 0.1f, 1}, {}});
  const Surface top = row_surface({{0.6f, 0.5f, 0.8f, 1}, {}, {0.7f, 0.1f, 0.3f, 1}});
  const Surface opaque = row_surface({{0.33f, 0.44f, 0.55f, 1}});
  struct Row {
    const char* what;
    std::vector<Item> items;
    std::vector<Lab> want;
  };
  const Row rows[] = {
      {"half opacity over opaque: the midpoint, unrounded",
       {pixels(bottom), pixels(top, 0.5f)},
       {{0.405f, 0.4f, 0.6f, 1}, {0.2f, 0.9f, 0.1f, 1}, {0.7f, 0.1f, 0.3f, 0.5f}}},
      {"full opacity replaces",
       {pixels(bottom), pixels(opaque)},
       {{0.33f, 0.44f, 0.55f, 1}, {0.2f, 0.9f, 0.1f, 1}, {0, N, N, 0}}},
      {"two half layers over nothing",
       {pixels(top, 0.5f), pixels(opaque, 0.5f)},
       {{(0.5f * 0.33f + 0.25f * 0.6f) / 0.75f, (0.5f * 0.44f + 0.25f * 0.5f) / 0.75f,
         (0.5f * 0.55f + 0.25f * 0.8f) / 0.75f, 0.75f},
        {0, N, N, 0},
        {0.7f, 0.1f, 0.3f, 0.5f}}},
      {"zero opacity is skipped", {pixels(opaque, 0.0f)}, {{0, N, N, 0}, {0, N, N, 0}, {0, N, N, 0}}},
  };
  for (const Row& row : rows) {
    const LabStack stack = LabStack::for_depth(row.items, SampleType::U8);
    const std::vector<Lab> got = composite_row(stack, {0, 0, 3, 1});
    ASSERT_EQ(got.size(), 3u) << row.what;
    for (std::size_t x = 0; x < 3; ++x) expect_lab(got[x], row.want[x], row.what);
    // Unmeasured items measure their bounds themselves, to the same result.
    std::vector<Item> unmeasured = row.items;
    for (Item& item : unmeasured) item.content.reset();
    EXPECT_EQ(composite_row(LabStack::for_depth(unmeasured, SampleType::U8), {0, 0, 3, 1}), got)
        << row.what;
  }
  const LabStack replace = LabStack::for_depth({pixels(bottom), pixels(opaque)}, SampleType::U8);
  EXPECT_EQ(composite_row(replace, {0, 0, 1, 1})[0], (Lab{0.33f, 0.44f, 0.55f, 1}))
      << "copied bit for bit";
}

TEST(NativeLab, LayerWithoutAlphaPaintsItsDefaultBeyondItsTiles) {
  const std::vector<float> colour{0.5f, 0.25f, 0.75f};
  const Surface plain = Surface::with_default(kLabF32, colour);
  const LabStack stack = LabStack::for_depth({pixels(plain, 0.5f)}, SampleType::F32);
  const std::vector<Lab> got = composite_row(stack, {1000, 1000, 1002, 1001});
  for (const Lab& px : got) expect_lab(px, {0.5f, 0.25f, 0.75f, 0.5f}, "default colour");
}

TEST(NativeLab, OperationsQuantiseAtTheDocumentDepth) {
  const Surface base = row_surface({{0.5f, N, N, 1}});
  const auto set_l = [](std::array<float, 3>& v) { v[0] = 0.3f; };
  struct Row {
    SampleType depth;
    float l;
    float levels;
  };
  for (const Row& row : {Row{SampleType::U8, 77.0f / 255.0f, 255.0f},
                         Row{SampleType::U16, 9830.0f / 32768.0f, 32768.0f},
                         Row{SampleType::F32, 0.3f, 0.0f}}) {
    const LabStack stack = LabStack::for_depth({pixels(base), operation(set_l)}, row.depth);
    EXPECT_EQ(stack.quantise, row.depth != SampleType::F32);
    EXPECT_EQ(stack.levels, row.levels);
    const Lab got = composite_row(stack, {0, 0, 1, 1})[0];
    EXPECT_FLOAT_EQ(got[0], row.l) << static_cast<int>(row.depth);
    EXPECT_EQ(got[3], 1.0f);
    if (row.levels > 0) {
      // Every channel is on the levels, even those the operation left alone.
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(got[k], std::floor(got[k] * row.levels + 0.5f) / row.levels) << k;
      }
    }
  }
}

TEST(NativeLab, OperationsMixByMaskAndOpacityAndKeepAlpha) {
  const Surface base = row_surface({{0.8f, 0.2f, 0.6f, 0.5f}, {0.8f, 0.2f, 0.6f, 1}, {}});
  doc::LayerMask hidden = doc::LayerMask::hide_all();
  const auto invert = [](std::array<float, 3>& v) {
    for (float& c : v) c = 1.0f - c;
  };
  const LabStack quarter =
      LabStack::for_depth({pixels(base), operation(invert, 0.25f)}, SampleType::F32);
  const std::vector<Lab> got = composite_row(quarter, {0, 0, 3, 1});
  expect_lab(got[0], {0.65f, 0.35f, 0.55f, 0.5f}, "a quarter of the way; alpha kept");
  expect_lab(got[1], {0.65f, 0.35f, 0.55f, 1}, "opaque pixel");
  expect_lab(got[2], {0, N, N, 0}, "transparent pixels are not touched");

  const LabStack masked =
      LabStack::for_depth({pixels(base), operation(invert, 1.0f, &hidden)}, SampleType::U8);
  expect_lab(composite_row(masked, {0, 0, 1, 1})[0], {0.8f, 0.2f, 0.6f, 0.5f}, "mask 0");
}

TEST(NativeLab, RenderConvertsThroughTheColourLibrary) {
  doc::Document d = doc::Document::new_("lab", 4, 1, ColorMode::Lab, SampleType::U8);
  d.layers.push_back(raster({{0.6f, 0.4f, 0.8f, 1}, {1, N, N, 1}, {}, {0, N, N, 0.5f}}));
  doc::Layer invert = adjustment(adj::Invert{});
  invert.mask = doc::LayerMask::hide_all();
  invert.mask->surface.write_pixel(0, 0, std::vector<float>{1.0f});
  d.layers.push_back(std::move(invert));
  // x 0 inverted at 8 bits: (0.4, 0.6, 0.2), that is L 40, a 25, b -77.
  const auto expected_rgb = marblewick_color::convert::lab_to_srgb({40.0f, 25.0f, -77.0f});
  const Pixel want[] = {{expected_rgb[0], expected_rgb[1], expected_rgb[2], 1},
                        {1, 1, 1, 1},
                        {0, 0, 0, 0},
                        {0, 0, 0, 0.5f}};
  for (const std::int32_t band : {0, 1, 3}) {
    const std::optional<Buffer> out = render_lab(d, {0, 0, 4, 1}, band);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->pixels.size(), 4u);
    for (std::size_t x = 0; x < 4; ++x) {
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(out->pixels[x][k], want[x][k], 1e-4f) << "band " << band << " x " << x << " " << k;
      }
    }
  }
  EXPECT_EQ(render_lab(d, {3, 0, 3, 1}, 1)->pixels.size(), 0u) << "an empty rectangle";
}

TEST(NativeLab, FlattenLaysPixelsOverWhiteOrWritesThemStraight) {
  doc::Document d = doc::Document::new_("lab", 3, 1, ColorMode::Lab, SampleType::F32);
  d.layers.push_back(raster({{0.5f, 0.2f, 0.9f, 0.5f}, {0.3f, 0.4f, 0.6f, 1}, {}}));
  const Rect rect{0, 0, 3, 1};
  struct Row {
    PixelFormat format;
    bool onto_white;
    std::vector<Lab> want;  // alpha ignored without an alpha channel
  };
  const Row rows[] = {
      {kLabaF32, true,
       {{0.75f, 0.2f * 0.5f + 0.5f * N, 0.9f * 0.5f + 0.5f * N, 1}, {0.3f, 0.4f, 0.6f, 1}, {1, N, N, 1}}},
      {kLabaF32, false, {{0.5f, 0.2f, 0.9f, 0.5f}, {0.3f, 0.4f, 0.6f, 1}, {0, 0, 0, 0}}},
      {kLabF32, true,
       {{0.75f, 0.2f * 0.5f + 0.5f * N, 0.9f * 0.5f + 0.5f * N, 0}, {0.3f, 0.4f, 0.6f, 0}, {1, N, N, 0}}},
      {kLabF32, false, {{0.5f, 0.2f, 0.9f, 0}, {0.3f, 0.4f, 0.6f, 0}, {0, 0, 0, 0}}},
  };
  for (const Row& row : rows) {
    const std::optional<Surface> out = flatten_lab(d, rect, row.format, row.onto_white);
    ASSERT_TRUE(out);
    const std::vector<float> got = out->read_region(rect);
    const std::size_t spp = row.format.samples();
    for (std::size_t x = 0; x < 3; ++x) {
      for (std::size_t k = 0; k < spp; ++k) {
        EXPECT_NEAR(got[x * spp + k], row.want[x][k], 1e-6f)
            << "x " << x << " " << k << " white " << row.onto_white << " alpha " << row.format.alpha;
      }
    }
  }
  EXPECT_TRUE(flatten_lab(d, {0, 4, 600, 5}, kLabaF32, false)->tiles().empty())
      << "transparent bands are pruned";
}

}  // namespace
}  // namespace marblewick_compose::native_lab
