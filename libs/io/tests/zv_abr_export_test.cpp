#include "libs/io/abr_map.hpp"
#include "libs/io/logic.hpp"
#include "libs/io/zv_abr_export.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace marblewick_io::zv_abr_export {
namespace {

using brush::BrushPreset;
using brush::BrushSettings;
using marblewick_paint::tile::GrayTile;

BrushPreset named(std::string name, BrushSettings b = {}) { return BrushPreset{.name = std::move(name), .brush = std::move(b)}; }

abr_map::AbrImport round_trip(const std::vector<BrushPreset>& presets, bool folders = false, bool group = false) {
  auto written = write_abr(presets, folders, group);
  EXPECT_TRUE(written) << written.error();
  std::function<bool()> cancelled = [] { return false; };
  std::function<void(float)> report = [](float) {};
  auto read = abr_map::read_abr_with(written->bytes, "Imported Brushes", {cancelled, report});
  EXPECT_TRUE(read) << read.error();
  return *read;
}

TEST(AbrExport, ExportThenImport) {
  BrushSettings b;
  b.size = 37.123456f;
  b.hardness = 0.4f;
  b.angle = -12.5f;
  b.roundness = 0.6f;
  b.spacing = 0.3f;
  b.flipX = true;
  b.opacity = 0.456f;
  b.flow = 0.5f;
  b.shapeDynamics.enabled = true;
  b.shapeDynamics.size = {.jitter = 0.3f, .control = brush::Control::PenPressure, .fadeSteps = 40, .minimum = 0.2f};
  b.shapeDynamics.angle.control = brush::Control::Rotation;
  b.scattering.enabled = true;
  b.scattering.count = 0;
  b.texture.enabled = true;
  b.texture.pattern.value = brush::ProceduralPattern{brush::PatternStyle::Paper, 4, 1};
  b.texture.contrast = -1;
  b.texture.brightness = 0.5f;
  b.texture.mode = brush::MaskMode::Height;
  b.colorDynamics.enabled = true;
  b.colorDynamics.purity = -0.25f;
  b.pose.enabled = true;
  b.pose.tiltX = 90;
  b.pose.rotation = 33.4f;
  b.dualBrush.enabled = true;
  b.dualBrush.size = 12;
  b.dualBrush.scatter = 2.5f;
  b.dualBrush.mode = brush::MaskMode::ColorBurn;
  b.wetEdges = true;
  b.smoothing.amount = 0.333f;
  b.mixer.flow = 0.5f;
  const auto back = round_trip({named("  Test ", b)});
  ASSERT_EQ(back.presets.size(), 1u);
  const BrushPreset& p = back.presets[0];
  EXPECT_EQ(p.name, "Test");
  EXPECT_EQ(p.group, "Imported Brushes");
  const BrushSettings& r = p.brush;
  EXPECT_NEAR(r.size, 37.1235f, 1e-4f);
  EXPECT_FLOAT_EQ(r.hardness, 0.4f);
  EXPECT_FLOAT_EQ(r.angle, -12.5f);
  EXPECT_FLOAT_EQ(r.roundness, 0.6f);
  EXPECT_FLOAT_EQ(r.spacing, 0.3f);
  EXPECT_TRUE(r.flipX);
  EXPECT_FLOAT_EQ(r.opacity, 0.46f);  // whole percents
  EXPECT_FLOAT_EQ(r.flow, 0.5f);
  EXPECT_FLOAT_EQ(r.mixer.flow, 0.5f);  // the brush flow, not its own
  EXPECT_FLOAT_EQ(r.mixer.wet, 0.5f);
  EXPECT_EQ(r.shapeDynamics.size.control, brush::Control::PenPressure);
  EXPECT_EQ(r.shapeDynamics.size.fadeSteps, 40u);
  EXPECT_FLOAT_EQ(r.shapeDynamics.size.jitter, 0.3f);
  EXPECT_FLOAT_EQ(r.shapeDynamics.size.minimum, 0.2f);
  EXPECT_EQ(r.shapeDynamics.angle.control, brush::Control::Rotation);
  EXPECT_EQ(r.scattering.count, 1u);
  EXPECT_EQ(r.texture.contrast, -1.0f);
  EXPECT_NEAR(r.texture.brightness, 75.0f / 150.0f, 1e-6f);
  EXPECT_EQ(r.texture.mode, brush::MaskMode::Height);
  const auto& tile = std::get<brush::TilePattern>(r.texture.pattern.value).value;
  EXPECT_EQ(tile.width, 8u);  // a procedural texture comes back embedded
  EXPECT_FLOAT_EQ(r.colorDynamics.purity, -0.25f);
  EXPECT_FLOAT_EQ(r.pose.tiltX, 90.0f);
  EXPECT_FLOAT_EQ(r.pose.rotation, 33.0f);
  EXPECT_TRUE(r.dualBrush.enabled);
  EXPECT_FLOAT_EQ(r.dualBrush.size, 12.0f);
  EXPECT_FLOAT_EQ(r.dualBrush.scatter, 2.5f);
  EXPECT_EQ(r.dualBrush.mode, brush::MaskMode::ColorBurn);
  EXPECT_TRUE(r.wetEdges);
  EXPECT_FLOAT_EQ(r.smoothing.amount, 0.33f);
  EXPECT_EQ(back.warnings, std::vector<std::string>{});
}

TEST(AbrExport, SharedTipsAndPatterns) {
  BrushSettings b;
  b.tip.value = brush::SampledTip{GrayTile(2, 1, {65535, 0})};
  b.texture.enabled = true;
  const auto written = write_abr(std::vector{named("A", b), named("B", b)}, false, false);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->samples, 1u);
  EXPECT_EQ(written->patterns, 1u);
  const auto back = round_trip({named("A", b), named("B", b)});
  ASSERT_EQ(back.presets.size(), 2u);
  const auto& t0 = std::get<brush::SampledTip>(back.presets[0].brush.tip.value).value;
  const auto& t1 = std::get<brush::SampledTip>(back.presets[1].brush.tip.value).value;
  EXPECT_EQ(t0.data.get(), t1.data.get());
  EXPECT_EQ(t0, GrayTile(2, 1, {65535, 0}));
  EXPECT_EQ(back.presets[0].brush.size, 20.0f);
}

TEST(AbrExport, Failures) {
  EXPECT_EQ(write_abr({}, false, false).error(), "there are no brushes to save");
  BrushSettings wide;
  wide.tip.value = brush::SampledTip{GrayTile(8193, 100, std::vector<std::uint16_t>(819300, 1))};
  EXPECT_EQ(write_abr(std::vector{named(" W ", wide)}, false, false).error(),
            "\"W\": its tip is 8193\u00d7100 px; the file format allows up to 8192 px");
  wide.tip.value = brush::SampledTip{GrayTile(8192, 100, std::vector<std::uint16_t>(819200, 1))};
  EXPECT_TRUE(write_abr(std::vector{named("W", wide)}, false, false));
  BrushSettings stored;
  stored.tip.value = brush::StoredTip{{"k", 1, 1, nullptr, nullptr}};
  EXPECT_EQ(write_abr(std::vector{named("S", stored)}, false, false).error(), "\"S\": its brush tip is not loaded");
}

TEST(AbrExport, NotesAndWarnings) {
  BrushSettings erase;
  erase.erase = true;
  BrushSettings curved;
  curved.transfer.mix.curve = marblewick_paint::curve::ResponseCurve::make(
      std::vector<std::pair<float, float>>{{0, 0}, {0.5f, 0.9f}, {1, 1}});
  BrushPreset untooled = named("U");
  untooled.captures.toolSettings = false;
  untooled.brush.mode = marblewick_color::blend::BlendMode::Multiply;
  untooled.brush.mixer.loadAfterStroke = false;
  BrushSettings rate;
  rate.buildUp = true;
  const auto written = write_abr(std::vector{named("1", erase), named("2", erase), named("3", erase),
                                             named("4", curved), untooled, named("5", rate)},
                                 false, false);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->warnings(), (std::vector<std::string>{"erase mode (3 brushes) not saved by this ABR export",
                                                          "per-control response curves (1 brush) not saved by this ABR export"}));
}

TEST(AbrExport, Folders) {
  BrushPreset p = named("P");
  p.group = "My Set";
  p.folder = {"A", " ", "B"};
  BrushPreset blank = named("Q");
  blank.group = "  ";
  const auto back = round_trip({p, blank}, true, true);
  ASSERT_EQ(back.presets.size(), 2u);
  EXPECT_EQ(back.presets[0].folder, (std::vector<std::string>{"My Set", "A", "B"}));
  EXPECT_TRUE(back.presets[1].folder.empty());
}

TEST(AbrExport, ContentId) {
  const std::string id = content_id(1, 1, std::vector<std::uint8_t>{});
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[8], '-');
  // No bytes: h1 is the seeded basis itself; its top half leads the id.
  const std::uint64_t h1 = 0xcbf29ce484222325ull ^ ((1ull << 32) | 1);
  char top[9];
  std::snprintf(top, sizeof top, "%08llx", static_cast<unsigned long long>(h1 >> 32));
  EXPECT_EQ(id.substr(0, 8), top);
  EXPECT_NE(content_id(1, 2, std::vector<std::uint8_t>{}), content_id(2, 1, std::vector<std::uint8_t>{}));
}

TEST(Logic, FileStemAndLabels) {
  EXPECT_EQ(logic::file_stem("  my:brushes?.  ", "Brushes"), "my_brushes_");
  EXPECT_EQ(logic::file_stem("...", "Brushes"), "Brushes");
  EXPECT_EQ(logic::file_stem(std::string(120, 'a') + ".", "x"), std::string(100, 'a'));
  EXPECT_EQ(logic::unmapped_label("erase", 0), "erase mode");
  EXPECT_EQ(logic::unmapped_label("erase", 1), "وضع المسح");
  EXPECT_EQ(logic::unmapped_label("other", 0), "other");
}

}  // namespace
}  // namespace marblewick_io::zv_abr_export
