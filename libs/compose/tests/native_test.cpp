#include "libs/compose/native.hpp"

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
#include "libs/testing/color/cmyk_profiles.hpp"

namespace marblewick_compose::native {
namespace {

namespace doc = marblewick_doc;
namespace adj = marblewick_doc::adjust;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_color::blend::BlendMode;
using marblewick_geom::Rect;
using marblewick_raster::Surface;
using Inks = std::array<float, 5>;  // C, M, Y, K, alpha

constexpr PixelFormat kCmykaF32{ColorMode::Cmyk, SampleType::F32, true};
constexpr PixelFormat kCmyka8{ColorMode::Cmyk, SampleType::U8, true};
constexpr PixelFormat kCmyk8{ColorMode::Cmyk, SampleType::U8, false};
constexpr PixelFormat kGrayF32{ColorMode::Grayscale, SampleType::F32, false};

doc::Document cmyk_doc(SampleType depth = SampleType::U8) {
  return doc::Document::new_("inks", 4, 1, ColorMode::Cmyk, depth);
}

// A CMYK raster layer with the given pixels along row 0 from x = 0.
doc::Layer raster(std::vector<Inks> row, const PixelFormat& format = kCmykaF32) {
  Surface s = Surface::new_(format);
  for (std::size_t x = 0; x < row.size(); ++x) {
    s.write_pixel(static_cast<std::int32_t>(x), 0, row[x]);
  }
  return doc::Layer::new_("raster", doc::Raster{std::move(s)});
}

doc::Layer adjustment(adj::Adjustment a) { return doc::Layer::new_("adjustment", std::move(a)); }

doc::Layer group(std::vector<doc::Layer> children, BlendMode blend = BlendMode::PassThrough) {
  doc::Layer g = doc::Layer::new_("group", doc::Group{std::move(children), std::nullopt, false});
  g.blend = blend;
  return g;
}

// A mask with the given values along row 0 from x = 0 (hidden elsewhere).
doc::LayerMask mask(std::vector<float> row) {
  doc::LayerMask m = doc::LayerMask::hide_all();
  m.surface = Surface::new_(kGrayF32);
  for (std::size_t x = 0; x < row.size(); ++x) {
    m.surface.write_pixel(static_cast<std::int32_t>(x), 0, std::vector<float>{row[x]});
  }
  return m;
}

std::vector<Inks> composite_row(const InkStack& stack, const Rect& rect) {
  std::vector<float> acc, samples, m;
  stack.composite(rect, acc, samples, m);
  std::vector<Inks> out(acc.size() / 5);
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (std::size_t k = 0; k < 5; ++k) out[i][k] = acc[i * 5 + k];
  }
  return out;
}

void expect_inks(const Inks& got, const Inks& want, const char* what) {
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(got[k], want[k], 1e-6f) << what << " [" << k << "]";
}

TEST(NativeCmyk, DeclinesDocumentsOutsideTheSimpleSet) {
  struct Row {
    const char* what;
    std::function<void(doc::Document&)> setup;
    bool accepted;
  };
  const auto with = [](doc::Layer layer) {
    return [layer](doc::Document& d) {
      d.layers.push_back(raster({{0, 0, 0, 0, 1}}));
      d.layers.push_back(layer);
    };
  };
  const auto nested = [](int depth) {
    return [depth](doc::Document& d) {
      doc::Layer inner = adjustment(adj::Invert{});
      for (int k = 0; k < depth; ++k) inner = group({std::move(inner)});
      d.layers.push_back(std::move(inner));
    };
  };
  doc::Layer hidden_text = doc::Layer::new_("text", doc::TextLayer{});
  hidden_text.visible = false;
  doc::Layer feather0 = raster({});
  feather0.mask = doc::LayerMask::reveal_all();
  doc::Layer feather2 = feather0;
  feather2.mask->feather = 2.0f;
  doc::Layer disabled_feather = feather2;
  disabled_feather.mask->enabled = false;
  doc::Layer multiply = raster({});
  multiply.blend = BlendMode::Multiply;
  doc::Layer clipped = raster({});
  clipped.clipped = true;
  doc::Layer excluded = raster({});
  excluded.excluded_channels = 1;
  doc::Layer rgb_raster = raster({}, {ColorMode::Rgb, SampleType::U8, true});
  doc::Layer half_group = group({adjustment(adj::Invert{})});
  half_group.opacity = 0.5f;
  doc::Layer artboard = group({raster({})});
  std::get<doc::Group>(artboard.content).artboard = doc::comps::Artboard{};
  adj::Curves rgb_curves;
  adj::Curves cmyk_curves;
  cmyk_curves.space = adj::ToneSpace::Cmyk;
  adj::HueSaturation colorize;
  colorize.colorize = true;

  const Row rows[] = {
      {"raster layers only", [](doc::Document&) {}, true},
      {"hidden text layer", with(hidden_text), true},
      {"visible text layer", with(doc::Layer::new_("text", doc::TextLayer{})), false},
      {"fill layer", with(doc::Layer::new_("fill", doc::Fill{})), false},
      {"smart object", with(doc::Layer::new_("smart", doc::SmartObject{})), false},
      {"shape layer", with(doc::Layer::new_("shape", doc::vector::ShapeLayer{})), false},
      {"mask with feather 0", with(feather0), true},
      {"mask with feather 2", with(feather2), false},
      {"disabled mask with feather 2", with(disabled_feather), true},
      {"Multiply layer", with(multiply), false},
      {"clipped layer", with(clipped), false},
      {"excluded channel", with(excluded), false},
      {"RGB surface", with(rgb_raster), false},
      {"Curves in Rgb", with(adjustment(rgb_curves)), false},
      {"Curves in Cmyk", with(adjustment(cmyk_curves)), true},
      {"Hue/Saturation colorize", with(adjustment(colorize)), false},
      {"Hue/Saturation", with(adjustment(adj::HueSaturation{})), true},
      {"Exposure", with(adjustment(adj::Exposure{})), false},
      {"Gradient Map", with(adjustment(adj::GradientMap{})), false},
      {"Brightness/Contrast", with(adjustment(adj::BrightnessContrast{})), true},
      {"adjustment in a PassThrough group", with(group({adjustment(adj::Invert{})})), true},
      {"adjustment in a Normal group",
       with(group({adjustment(adj::Invert{})}, BlendMode::Normal)), false},
      {"raster in a Normal group", with(group({raster({})}, BlendMode::Normal)), true},
      {"group at half opacity", with(half_group), false},
      {"artboard", with(artboard), false},
      {"64 nested groups", nested(64), true},
      {"65 nested groups", nested(65), false},
  };
  for (const Row& row : rows) {
    doc::Document d = cmyk_doc();
    row.setup(d);
    EXPECT_EQ(InkStack::new_(d).has_value(), row.accepted) << row.what;
    EXPECT_EQ(flatten_cmyk(d, {0, 0, 4, 1}, kCmyka8, false).has_value(), row.accepted) << row.what;
  }
}

TEST(NativeCmyk, RenderNeedsACmykDocumentWithAnAdjustment) {
  doc::Document d = cmyk_doc();
  d.layers.push_back(raster({{0.2f, 0, 0, 0, 1}}));
  EXPECT_FALSE(render_cmyk(d, {0, 0, 4, 1}, 1)) << "raster layers only";
  EXPECT_TRUE(flatten_cmyk(d, {0, 0, 4, 1}, kCmyka8, false)) << "flattening takes raster layers";

  d.layers.push_back(adjustment(adj::Invert{}));
  EXPECT_TRUE(render_cmyk(d, {0, 0, 4, 1}, 1));
  EXPECT_FALSE(flatten_cmyk(d, {0, 0, 4, 1}, {ColorMode::Rgb, SampleType::U8, true}, false))
      << "the format must be CMYK";

  d.mode = ColorMode::Rgb;
  EXPECT_FALSE(render_cmyk(d, {0, 0, 4, 1}, 1));
  EXPECT_FALSE(flatten_cmyk(d, {0, 0, 4, 1}, kCmyka8, false));
}

// Bottom (0.2, 0.4, 0.6, 0.1) opaque at x 0 and ink (1, 0, 0, 0) at alpha
// 0.5 at x 3; above it (0.8, 0, 0, 0) at half opacity through a mask of
// 1, 0.5, 0, 0; on top an Invert at a quarter.
doc::Document masked_stack() {
  doc::Document d = cmyk_doc();
  d.layers.push_back(raster({{0.2f, 0.4f, 0.6f, 0.1f, 1}, {}, {}, {1, 0, 0, 0, 0.5f}}));
  doc::Layer top = raster({{0.8f, 0, 0, 0, 1}, {0.8f, 0, 0, 0, 1}, {0.8f, 0, 0, 0, 1}});
  top.opacity = 0.5f;
  top.mask = mask({1, 0.5f, 0, 0});
  d.layers.push_back(std::move(top));
  doc::Layer invert = adjustment(adj::Invert{});
  invert.fill_opacity = 0.25f;
  d.layers.push_back(std::move(invert));
  return d;
}

TEST(NativeCmyk, StackCompositesOpacityMasksAndAdjustments) {
  const doc::Document d = masked_stack();
  const std::optional<InkStack> stack = InkStack::new_(d);
  ASSERT_TRUE(stack);
  ASSERT_EQ(stack->items.size(), 3u);
  EXPECT_FLOAT_EQ(stack->items[2].opacity, 0.25f) << "opacity × fill opacity";
  const std::vector<Inks> row = composite_row(*stack, {0, 0, 4, 1});
  ASSERT_EQ(row.size(), 4u);
  // x 0: the half-opacity layer gives (0.5, 0.2, 0.3, 0.05); the quarter
  // Invert moves each ink a quarter of the way to 1 - ink.
  expect_inks(row[0], {0.5f, 0.35f, 0.4f, 0.275f, 1}, "two layers and an Invert");
  // x 1: a quarter of the top layer over nothing keeps its inks.
  expect_inks(row[1], {0.65f, 0.25f, 0.25f, 0.25f, 0.25f}, "masked to a half over nothing");
  expect_inks(row[2], {0, 0, 0, 0, 0}, "an adjustment leaves transparent pixels alone");
  expect_inks(row[3], {0.75f, 0.25f, 0.25f, 0.25f, 0.5f}, "mask 0 hides the top layer");
}

TEST(NativeCmyk, RasterItemsReplaceAtFullStrengthAndMixBelowIt) {
  doc::Document d = cmyk_doc();
  d.layers.push_back(raster({{0.3f, 0.3f, 0.3f, 0.3f, 0.4f}, {}}));
  d.layers.push_back(raster({{0.1f, 0.2f, 0.7f, 0.9f, 1}, {0.6f, 0.2f, 0, 1, 1}}));
  d.layers.back().opacity = 1.0f;
  d.layers.back().mask = mask({1, 0.5f});
  const std::vector<Inks> row = composite_row(*InkStack::new_(d), {0, 0, 2, 1});
  expect_inks(row[0], {0.1f, 0.2f, 0.7f, 0.9f, 1}, "replaced exactly");
  expect_inks(row[1], {0.6f, 0.2f, 0, 1, 0.5f}, "half over transparent keeps the inks");
}

TEST(NativeCmyk, InkOperationsByKind) {
  struct Row {
    const char* what;
    adj::Adjustment adjustment;
    Inks before;
    Inks after;
  };
  adj::Curves half_cyan;
  half_cyan.space = adj::ToneSpace::Cmyk;
  half_cyan.master = {{0, 0}, {1, 1}};
  half_cyan.per_channel[0] = {{0, 0}, {1, 0.5f}};  // on 1 - ink
  adj::Threshold threshold;
  threshold.level = 0.5f;
  const Row rows[] = {
      // 1 - ink halved: 1 - 0.5 × 0.8 = 0.6.
      {"Curves in Cmyk read 1 - ink", half_cyan, {0.2f, 0.2f, 0.2f, 0.2f, 1}, {0.6f, 0.2f, 0.2f, 0.2f, 1}},
      {"Threshold: dark gives pure black", threshold, {0.9f, 0.9f, 0.9f, 0, 1}, {0, 0, 0, 1, 1}},
      {"Threshold: ink-free stays white", threshold, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}},
      {"Invert includes black", adj::Invert{}, {0.2f, 0.4f, 0.6f, 0.8f, 1}, {0.8f, 0.6f, 0.4f, 0.2f, 1}},
      {"Hue/Saturation keeps K", adj::HueSaturation{}, {0.2f, 0.4f, 0.6f, 0.8f, 0.5f},
       {0.2f, 0.4f, 0.6f, 0.8f, 0.5f}},
  };
  for (const Row& row : rows) {
    doc::Document d = cmyk_doc(SampleType::F32);
    d.layers.push_back(raster({row.before}));
    d.layers.push_back(adjustment(row.adjustment));
    const std::vector<Inks> out = composite_row(*InkStack::new_(d), {0, 0, 1, 1});
    for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(out[0][k], row.after[k], 2e-3f) << row.what << " " << k;
  }
}

TEST(NativeCmyk, RenderConvertsThroughTheColourLibrary) {
  const doc::Document d = masked_stack();
  const Inks expected[] = {
      {0.5f, 0.35f, 0.4f, 0.275f, 1}, {0.65f, 0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0, 0},
      {0.75f, 0.25f, 0.25f, 0.25f, 0.5f}};
  for (const std::int32_t band : {0, 1, 3}) {
    const std::optional<Buffer> out = render_cmyk(d, {0, 0, 4, 1}, band);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->rect, (Rect{0, 0, 4, 1}));
    ASSERT_EQ(out->pixels.size(), 4u);
    for (std::size_t x = 0; x < 4; ++x) {
      const Inks& e = expected[x];
      Pixel want{0, 0, 0, 0};
      if (e[4] > 0) {
        const auto rgb = marblewick_color::convert::with_cmyk_space(nullptr, [&] {
          return marblewick_color::convert::cmyk_to_rgb({e[0], e[1], e[2], e[3]});
        });
        want = {rgb[0], rgb[1], rgb[2], e[4]};
      }
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(out->pixels[x][k], want[k], 1e-5f) << "band " << band << " x " << x << " " << k;
      }
    }
  }
}

// The document's own profile converts, whatever space the calling thread
// has; without a profile the default chain does, even when the caller has a
// space active.
TEST(NativeCmyk, RenderConvertsWithTheDocumentsSpace) {
  namespace convert = marblewick_color::convert;
  static const convert::ProfileBytes light =
      cmyk_profiles::share(cmyk_profiles::cmyk_profile_bytes(0.2f));
  const convert::CmykSpaceHandle light_space = convert::CmykSpace::for_profile(light);
  ASSERT_TRUE(light_space);
  doc::Document d = cmyk_doc();
  d.layers.push_back(raster({{0, 0, 0, 1, 1}}));
  doc::Layer invert = adjustment(adj::Invert{});
  invert.opacity = 0.5f;
  d.layers.push_back(std::move(invert));
  const std::array<float, 4> inks{0.5f, 0.5f, 0.5f, 0.5f};
  const auto via = [&](const convert::CmykSpaceHandle& space) {
    return convert::with_cmyk_space(space, [&] { return convert::cmyk_to_rgb(inks); });
  };
  const std::array<float, 3> own = via(light_space);
  const std::array<float, 3> fallback = via(nullptr);
  ASSERT_GT(std::abs(own[0] - fallback[0]), 0.05f) << "the profiles must tell apart";

  const auto red_of = [&](const doc::Document& document) {
    const convert::Restore caller(light_space);
    return render_cmyk(document, {0, 0, 1, 1}, 1)->pixels[0][0];
  };
  EXPECT_NEAR(red_of(d), fallback[0], 1e-6f) << "no profile: the default chain";
  d.icc_profile = doc::ByteBlock{light};
  EXPECT_NEAR(red_of(d), own[0], 1e-6f) << "the document's profile";
}

TEST(NativeCmyk, ChunksOfAnyHeightGiveTheSameBuffer) {
  doc::Document d = doc::Document::new_("inks", 37, 29, ColorMode::Cmyk, SampleType::U8);
  Surface s = Surface::new_(kCmyka8);
  for (std::int32_t y = 0; y < 29; ++y) {
    for (std::int32_t x = 0; x < 37; ++x) {
      const float v = static_cast<float>((x * 7 + y * 13) % 256) / 255.0f;
      s.write_pixel(x, y, std::vector<float>{v, 1 - v, v * 0.5f, 0.1f, (x + y) % 3 == 0 ? 0 : v});
    }
  }
  d.layers.push_back(doc::Layer::new_("noise", doc::Raster{s}));
  d.layers.push_back(adjustment(adj::Posterize{4}));
  const Rect rect{-3, 2, 40, 27};
  const std::optional<Buffer> one = render_cmyk(d, rect, 1);
  ASSERT_TRUE(one);
  for (const std::int32_t band : {7, 64, 256}) {
    const std::optional<Buffer> other = render_cmyk(d, rect, band);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->pixels, one->pixels) << "band " << band;
  }
  EXPECT_EQ(render_cmyk(d, {5, 5, 5, 9}, 4)->pixels.size(), 0u) << "an empty rectangle";
}

TEST(NativeCmyk, FlattenWritesInksOntoWhiteOrStraight) {
  const doc::Document d = masked_stack();
  const Rect rect{0, 0, 4, 1};
  const Inks straight[] = {
      {0.5f, 0.35f, 0.4f, 0.275f, 1}, {0.65f, 0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0, 0},
      {0.75f, 0.25f, 0.25f, 0.25f, 0.5f}};
  struct Row {
    PixelFormat format;
    bool onto_white;
  };
  for (const Row& row : {Row{kCmykaF32, false}, Row{kCmykaF32, true},
                         Row{{ColorMode::Cmyk, SampleType::F32, false}, true},
                         Row{{ColorMode::Cmyk, SampleType::F32, false}, false}}) {
    const std::optional<Surface> out = flatten_cmyk(d, rect, row.format, row.onto_white);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->format(), row.format);
    const std::vector<float> got = out->read_region(rect);
    const std::size_t spp = row.format.samples();
    for (std::size_t x = 0; x < 4; ++x) {
      const Inks& e = straight[x];
      for (std::size_t k = 0; k < 4; ++k) {
        const float want = row.onto_white ? e[k] * e[4] : e[k];
        EXPECT_NEAR(got[x * spp + k], want, 1e-6f) << x << " " << k << " white " << row.onto_white;
      }
      if (row.format.alpha) {
        EXPECT_EQ(got[x * spp + 4], row.onto_white ? 1.0f : e[4]) << x;
      }
    }
  }
  const std::optional<Surface> empty = flatten_cmyk(d, {2, 2, 2, 8}, kCmyk8, true);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->tiles().empty());
  const std::optional<Surface> clear = flatten_cmyk(d, {0, 5, 300, 9}, kCmyka8, false);
  EXPECT_TRUE(clear->tiles().empty()) << "transparent bands are pruned";
}

TEST(NativeCmyk, FlattenBandsHoldWholeTileRows) {
  EXPECT_EQ(flatten_band_rows(1000), 8448);
  EXPECT_EQ(flatten_band_rows(1), 8388608);
  EXPECT_EQ(flatten_band_rows(0), 8388608);
  EXPECT_EQ(flatten_band_rows(3000), 2816);
  EXPECT_EQ(flatten_band_rows(8388608), 256);
  EXPECT_EQ(flatten_band_rows(8388609), 256);
  EXPECT_EQ(flatten_band_rows(4194304), 256);
  EXPECT_EQ(flatten_band_rows(32768), 256);
  EXPECT_EQ(flatten_band_rows(32767), 256);
  EXPECT_EQ(flatten_band_rows(20000), 512);
}

}  // namespace
}  // namespace marblewick_compose::native
