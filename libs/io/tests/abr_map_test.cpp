#include "libs/io/abr_map.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace marblewick_io::abr_map {
namespace {

using marblewick_psd::descriptor::Id;
using marblewick_psd::descriptor::UnicodeString;
using abr_keys::Descriptor;
using abr_keys::Value;

Descriptor desc(std::string_view cls) { return Descriptor{{}, Id::make(cls), {}}; }
Value text(std::string_view t) { return Value::Text{UnicodeString::new_nul(t)}; }
Value object(Descriptor d) { return Value::Object{std::move(d)}; }
Value number(double v) { return Value::Double{v}; }
Value boolean(bool v) { return Value::Bool{v}; }

AbrSample sample(std::string id, std::uint32_t w, std::uint32_t h, std::uint8_t value = 255) {
  return AbrSample{std::move(id), std::vector<std::uint8_t>(std::size_t{w} * h, value), w, h, 8};
}

Descriptor sampled_preset(std::string_view name, std::string_view sample_id) {
  return desc("brushPreset")
      .with("Nm  ", text(name))
      .with("Brsh", object(desc("sampledBrush").with("sampledData", text(sample_id))));
}

struct Recorder {
  std::vector<float> reports;
  int cancel_after = -1;  // polls before cancelling
  int polls = 0;
  std::function<bool()> cancelled = [this] { return cancel_after >= 0 && polls++ >= cancel_after; };
  std::function<void(float)> report = [this](float p) { reports.push_back(p); };
  Progress progress() { return Progress{cancelled, report}; }
};

TEST(AbrMap, ProgressFractions) {
  AbrFile file;
  for (int i = 0; i < 4; ++i) file.descriptors.push_back(desc("brushPreset"));
  Recorder r;
  const auto mapped = map_file_with(file, "G", r.progress());
  ASSERT_TRUE(mapped);
  EXPECT_EQ(r.reports, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(mapped->presets.size(), 4u);
  EXPECT_EQ(mapped->presets[3].name, "Brush 4");
  EXPECT_EQ(mapped->presets[0].group, "G");

  // Through the whole read: 0.1, then 0.1 + 0.9 p.
  std::vector<float> scaled;
  scaled.push_back(0.1f);
  for (float p : r.reports) scaled.push_back(std::clamp(0.1f + 0.9f * p, 0.0f, 1.0f));
  EXPECT_NEAR(scaled[3], 0.55f, 1e-6f);
  EXPECT_NEAR(scaled[4], 0.775f, 1e-6f);
}

TEST(AbrMap, CancelledGivesNothing) {
  AbrFile file;
  for (int i = 0; i < 3; ++i) file.descriptors.push_back(desc("brushPreset"));
  Recorder r;
  r.cancel_after = 1;
  EXPECT_EQ(map_file_with(file, "", r.progress()), std::nullopt);
}

TEST(AbrMap, WarningOrder) {
  AbrFile file;
  file.warnings = {"z parser note"};
  file.samples = {sample("a", 3000, 1500), sample("b", 2, 2)};
  file.descriptors.push_back(sampled_preset("One", "a").with("foo", boolean(true)));
  file.descriptors.push_back(sampled_preset("Two", "missing").with("foo", boolean(true)));
  file.descriptors.push_back(sampled_preset("Three", "a")
                                 .with("bar", number(1))
                                 .with("useTexture", boolean(true))
                                 .with("Txtr", object(desc("Ptrn").with("Nm  ", text("")).with("Idnt", text("xyz")))));
  Recorder r;
  const auto mapped = map_file_with(file, "", r.progress());
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->warnings,
            (std::vector<std::string>{
                "z parser note",
                "\"Two\": its sampled tip is missing from the file; skipped",
                "texture pattern \"xyz\" is not embedded in the file; a procedural paper texture stands in",
                "tips larger than 2500 px were downsampled",
                "settings without a Zelvo Vurer equivalent were ignored: bar, foo",
            }));
  ASSERT_EQ(mapped->presets.size(), 2u);
  // One conversion shared by both presets.
  const auto& a = std::get<brush::SampledTip>(mapped->presets[0].brush.tip.value).value;
  const auto& b = std::get<brush::SampledTip>(mapped->presets[1].brush.tip.value).value;
  EXPECT_EQ(a.data.get(), b.data.get());
  EXPECT_EQ(a.width, 2500u);
  EXPECT_EQ(a.height, 1250u);
  EXPECT_EQ(mapped->presets[0].brush.size, 3000.0f);
}

TEST(AbrMap, SingleSampleStandsIn) {
  AbrFile file;
  file.samples = {sample("only", 4, 2)};
  file.descriptors.push_back(sampled_preset("P", "other"));
  Recorder r;
  const auto mapped = map_file_with(file, "", r.progress());
  ASSERT_EQ(mapped->presets.size(), 1u);
  EXPECT_EQ(mapped->presets[0].brush.size, 4.0f);
}

TEST(AbrMap, LegacyAndBareSamples) {
  AbrFile legacy;
  legacy.brushes.push_back({"", marblewick_psd::abr::ComputedTip{0, 50, 0xFFF6, 150}, 0, true});
  legacy.brushes.push_back({"  Grain ", sample("", 2, 2), 999, false});
  Recorder r;
  const auto mapped = map_file_with(legacy, "", r.progress());
  ASSERT_EQ(mapped->presets.size(), 2u);
  const auto& round = mapped->presets[0];
  EXPECT_EQ(round.name, "0 px Round");
  EXPECT_EQ(round.brush.size, 1.0f);
  EXPECT_EQ(round.brush.hardness, 1.0f);
  EXPECT_EQ(round.brush.angle, -10.0f);
  EXPECT_EQ(round.brush.spacing, 0.25f);
  EXPECT_EQ(mapped->presets[1].name, "Grain");
  EXPECT_NEAR(mapped->presets[1].brush.spacing, 9.99f, 1e-6f);
  EXPECT_TRUE(mapped->presets[1].brush.aliased);

  AbrFile bare;
  bare.samples = {sample("", 5, 9), sample("", 1, 1)};
  const auto samples = map_file_with(bare, "", r.progress());
  ASSERT_EQ(samples->presets.size(), 2u);
  EXPECT_EQ(samples->presets[1].name, "Sampled Brush 2");
  EXPECT_EQ(samples->presets[0].brush.size, 9.0f);
  EXPECT_EQ(samples->presets[0].brush.spacing, 0.25f);
}

TEST(AbrMap, ReadFailure) {
  Recorder r;
  const std::vector<std::uint8_t> junk{1, 2, 3};
  const auto read = read_abr_with(junk, "", r.progress());
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().starts_with("not a readable brush file (.abr): ")) << read.error();
}

TEST(AbrKeys, Values) {
  abr_keys::WarningSet warnings;
  const auto variance = desc("brVr")
                            .with("bVTy", number(7.9))
                            .with("fStp", number(0))
                            .with("jitter", number(250))
                            .with("Mnm ", number(150));
  const auto d = abr_keys::dynamic(&variance, warnings);
  EXPECT_EQ(d.control, brush::Control::Rotation);
  EXPECT_EQ(d.fadeSteps, 1u);
  EXPECT_EQ(d.jitter, 2.5f);
  EXPECT_EQ(d.minimum, 1.0f);
  EXPECT_TRUE(warnings.contains(std::string(abr_keys::INITIAL_ROTATION_WARNING)));
  // The first item counts, also when it has the wrong kind.
  auto twice = desc("brushPreset").with("useTipDynamics", number(1)).with("useTipDynamics", boolean(true));
  brush::BrushSettings b;
  abr_keys::read_shape_dynamics(twice, b, warnings);
  EXPECT_FALSE(b.shapeDynamics.enabled);
  auto scatter = desc("brushPreset").with("useScatter", boolean(true)).with("Cnt ", number(17.9));
  abr_keys::read_scattering(scatter, b, warnings);
  EXPECT_EQ(b.scattering.count, 16u);
  auto pose = desc("p").with("useBrushPose", boolean(true)).with("brushPoseAngle", number(-90)).with("brushPoseTiltX", number(100));
  abr_keys::read_pose(pose, b);
  EXPECT_EQ(b.pose.rotation, 270.0f);
  EXPECT_EQ(b.pose.tiltX, 90.0f);
  auto texture = desc("t").with("useTexture", boolean(true)).with("textureContrast", number(-50));
  abr_keys::read_texture(texture, b, warnings);
  EXPECT_EQ(b.texture.contrast, -1.0f);
  auto tool = desc("currentToolOptions").with("wetness", number(NAN)).with("Wtns", number(30));
  abr_keys::read_tool_options(tool, b, warnings);
  EXPECT_EQ(b.mixer.wet, 0.3f);
  auto tip = desc("computedBrush").with("Dmtr", Value::UnitFloat{{'#', 'P', 'r', 'c'}, 33});
  abr_keys::read_tip_keys(tip, 20, b);
  EXPECT_EQ(b.size, 33.0f);
}

TEST(Fit, BoxFilter) {
  const Fitted f = fit(4, 2, {0, 1, 1, 1, 0, 0, 0, 1}, 2);
  EXPECT_EQ(f.width, 2u);
  EXPECT_EQ(f.height, 1u);
  EXPECT_EQ(f.pixels, (std::vector<float>{0.25f, 0.75f}));
  EXPECT_EQ(fit(3, 3, {1, 2, 3}, 5).pixels.size(), 3u);  // unchanged below the limit
}

}  // namespace
}  // namespace marblewick_io::abr_map
