#include "libs/format/manifest/document.hpp"

#include "libs/format/finite.hpp"
#include "libs/format/manifest/conventions.hpp"

#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <vector>

namespace marblewick_format::manifest {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_testing::json::compact;
using marblewick_testing::json::error_of;
using marblewick_testing::json::expect_round_trips;
using marblewick_testing::json::read;

// The eleven keys a document record must have.
constexpr const char* kRequired =
    R"("id": 5, "name": "Poster", "size": {"width": 640, "height": 480},
       "resolution_dpi": 300, "mode": "Cmyk", "depth": "U16", "layers": [], "channels": [],
       "guides": {"horizontal": [], "vertical": []},
       "metadata": {"psd_resources": [], "psd_global_blocks": []},
       "global_light": {"angle": 120, "altitude": 30})";

std::string doc_with(const std::string& more) {
  return std::string("{") + kRequired + more + "}";
}

// The keys of the written object, in writing order.
std::vector<std::string> written_keys(const std::string& text) {
  std::vector<std::string> keys;
  const nlohmann::ordered_json object = nlohmann::ordered_json::parse(text);
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(ManifestDocument, RequiredKeysAloneTakeTheDefaults) {
  const auto doc = read<DocM>(doc_with(R"(, "extra": {"anything": [1]})"));
  ASSERT_TRUE(doc.has_value()) << doc.error();
  EXPECT_EQ(doc->id, 5u);
  EXPECT_EQ(doc->size, (marblewick_geom::Size{640, 480}));
  EXPECT_EQ(doc->resolution_dpi, 300.0f);
  EXPECT_EQ(doc->mode, ColorMode::Cmyk);
  EXPECT_EQ(doc->depth, SampleType::U16);
  EXPECT_EQ(doc->ruler_origin, (std::pair{0.0, 0.0}));
  EXPECT_FALSE(doc->icc_profile || doc->selection || doc->work_path || doc->clipping_path ||
               doc->quick_mask || doc->color_table || doc->duotone || doc->last_applied_comp ||
               doc->last_document_state || doc->timeline);
  EXPECT_TRUE(doc->paths.empty() && doc->patterns.empty() && doc->layer_comps.empty() &&
              doc->notes.empty() && doc->slices.list.empty());
  EXPECT_FALSE(doc->quick_mask_unselected);
  EXPECT_EQ(doc->file_encoding, marblewick_doc::FileEncoding{});
  EXPECT_EQ(doc->variables, marblewick_doc::variables::Variables{});
  EXPECT_EQ(doc->measurement, marblewick_doc::analysis::Measurement{});
  EXPECT_EQ(doc->text_styles, marblewick_doc::text_styles::TextStyles{});

  // Without settings, flag or slices the three conditional keys stay out.
  EXPECT_EQ(written_keys(compact(*doc)),
            (std::vector<std::string>{
                "id", "name", "size", "resolution_dpi", "mode", "depth", "icc_profile", "layers",
                "channels", "guides", "ruler_origin", "selection", "metadata", "global_light",
                "paths", "work_path", "clipping_path", "quick_mask", "patterns", "color_table",
                "duotone", "layer_comps", "last_applied_comp", "last_document_state", "variables",
                "timeline", "measurement", "notes", "text_styles"}));
  const std::string text = compact(*doc);
  EXPECT_NE(text.find(R"("icc_profile":null,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("channels":[],)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("ruler_origin":[0.0,0.0],"selection":null,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("quick_mask":null,"patterns":[],)"), std::string::npos) << text;
}

TEST(ManifestDocument, ConditionalKeysWhenSet) {
  auto doc = read<DocM>(doc_with(""));
  ASSERT_TRUE(doc.has_value()) << doc.error();
  doc->quick_mask_unselected = true;
  doc->file_encoding.jpeg_quality = 9;
  doc->slices.list.push_back({});
  const std::vector<std::string> keys = written_keys(compact(*doc));
  ASSERT_EQ(keys.size(), 32u);
  EXPECT_EQ(keys[17], "quick_mask");
  EXPECT_EQ(keys[18], "quick_mask_unselected");
  EXPECT_EQ(keys[19], "patterns");
  EXPECT_EQ(keys[27], "file_encoding");
  EXPECT_EQ(keys[31], "slices");
  const std::string text = compact(*doc);
  EXPECT_NE(text.find(R"("quick_mask_unselected":true,)"), std::string::npos);
  EXPECT_NE(text.find(R"("file_encoding":{"jpegQuality":9},)"), std::string::npos);
}

TEST(ManifestDocument, ReadingErrors) {
  std::string no_guides = doc_with("");
  no_guides.replace(no_guides.find(R"("guides")"), 8, R"("guidez")");
  std::string no_name_nor_guides = no_guides;
  no_name_nor_guides.replace(no_name_nor_guides.find(R"("name")"), 6, R"("nome")");
  std::string no_id = doc_with("");
  no_id.replace(no_id.find(R"("id")"), 4, R"("ix")");
  const std::string cases[][2] = {
      {no_guides, "missing field `guides`"},
      {no_name_nor_guides, "missing field `name`"},
      {no_id, "missing field `id`"},
      {doc_with(R"(, "paths": null)"), "invalid type: null, expected a sequence"},
      {doc_with(R"(, "ruler_origin": [1])"), "invalid length 1, expected a tuple of size 2"},
      {doc_with(R"(, "quick_mask_unselected": null)"), "invalid type: null, expected a boolean"},
      {doc_with(R"(, "mode": "RGB")"),
       "unknown variant `RGB`, expected one of `Bitmap`, `Grayscale`, `Indexed`, `Rgb`, `Cmyk`, "
       "`Lab`, `Multichannel`, `Duotone`"},
      {doc_with(R"(, "depth": "U32")"), "unknown variant `U32`, expected one of `U8`, `U16`, `F32`"},
      {doc_with(R"(, "last_applied_comp": 4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {doc_with(R"(, "size": {"width": 1})"), "missing field `height`"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<DocM>(c[0]), c[1]) << c[0];
}

TEST(ManifestDocument, RootRecord) {
  const std::string doc = doc_with("");
  const auto without = read<Manifest>(R"({"format_version": 1, "generator": "g", "document": )" +
                                      doc + "}");
  const auto with_nulls = read<Manifest>(R"({"format_version": 1, "generator": "g", "document": )" +
                                         doc + R"(, "thumbnail": null, "composite": null})");
  ASSERT_TRUE(without.has_value()) << without.error();
  ASSERT_TRUE(with_nulls.has_value()) << with_nulls.error();
  EXPECT_EQ(*without, *with_nulls);
  EXPECT_EQ(error_of<Manifest>(R"({"format_version": 1, "document": )" + doc + "}"),
            "missing field `generator`");
  EXPECT_EQ(error_of<Manifest>(R"({"format_version": 1, "generator": "g"})"),
            "missing field `document`");

  Manifest manifest;
  manifest.document = without->document;
  const std::string text = compact(manifest);
  EXPECT_TRUE(text.starts_with(
      R"({"format_version":1,"generator":"marblewick-format 0.15.1","document":{"id":5,)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"(},"thumbnail":null,"composite":null})")) << text;
  manifest.thumbnail = std::string(kThumbnailEntry);
  manifest.composite = std::string(kCompositeEntry);
  EXPECT_TRUE(compact(manifest).ends_with(
      R"(},"thumbnail":"thumb.png","composite":"composite/preview.png"})"));
  expect_round_trips(manifest);
}

TEST(ManifestDocument, EveryRecordRoundTrips) {
  const std::string hash(64, 'd');
  const SurfaceM gray{.format = PixelFormat{ColorMode::Grayscale, SampleType::U8, false},
                      .default_pixel = "ff",
                      .tiles = {{.tx = -2, .ty = 3, .hash = hash}}};
  auto doc = read<DocM>(doc_with(""));
  ASSERT_TRUE(doc.has_value()) << doc.error();
  doc->icc_profile = hash;
  doc->layers.push_back(LayerM{});
  doc->layers.back().name = "Background";
  ChannelM spot;
  spot.name = "Spot";
  spot.surface = gray;
  spot.spot = std::pair{marblewick_color::Color{ColorMode::Cmyk, {0, 1, 0, 0}, 1}, 0.8f};
  doc->channels = {spot};
  doc->quick_mask = spot;
  doc->quick_mask->spot.reset();
  doc->selection = gray;
  doc->ruler_origin = {-0.5, 12.25};
  doc->paths.push_back({.name = "Outline", .path = {}, .psd_raw = hash});
  doc->patterns.push_back({.id = "p", .name = "Dots", .width = 8, .height = 8, .surface = gray});
  doc->metadata.exif = hash;
  doc->metadata.psd_resources = {{1005, "Resolution", hash}};
  doc->layer_comps.push_back({.id = 1, .name = "A", .comment = "", .apply_visibility = true,
                              .apply_position = false, .apply_appearance = false,
                              .states = {{.layer = 4, .visible = true, .position = std::nullopt,
                                          .appearance = std::nullopt}}});
  doc->last_applied_comp = 1;
  doc->last_document_state = doc->layer_comps.front();
  doc->quick_mask_unselected = true;
  expect_round_trips(*doc);
}

TEST(ManifestDocument, FormatVersionChecks) {
  struct Case {
    const char* text;
    const char* message;  // empty: the records are read
  };
  const Case cases[] = {
      {R"({"format_version": 1})", ""},
      {R"({"format_version": 2})",
       "bundle written by a newer version (format 2, this build reads up to 1)"},
      {R"({"format_version": 4294967295})",
       "bundle written by a newer version (format 4294967295, this build reads up to 1)"},
      {R"({"format_version": 0})", "corrupt .mwick bundle: format_version 0 is invalid"},
      {R"({"format_version": "1"})", "corrupt .mwick bundle: manifest has no format_version"},
      {R"({"format_version": -1})", "corrupt .mwick bundle: manifest has no format_version"},
      {R"({"format_version": 1.5})", "corrupt .mwick bundle: manifest has no format_version"},
      {R"({"format_version": 1.0})", "corrupt .mwick bundle: manifest has no format_version"},
      {R"({"format_version": null})", "corrupt .mwick bundle: manifest has no format_version"},
      {R"({"generator": "g"})", "corrupt .mwick bundle: manifest has no format_version"},
      {R"([1])", "corrupt .mwick bundle: manifest has no format_version"},
      {R"({"format_version": 4294967296})", "corrupt .mwick bundle: format_version out of range"},
  };
  for (const Case& c : cases) {
    const auto checked = check_format_version(nlohmann::json::parse(c.text));
    EXPECT_EQ(checked ? std::string() : checked.error().message(), c.message) << c.text;
  }
}

TEST(ManifestDocument, FiniteCheckPaths) {
  const auto doc = read<DocM>(doc_with(""));
  ASSERT_TRUE(doc.has_value()) << doc.error();
  Manifest base;
  base.document = *doc;
  ChannelM channel;
  channel.spot = std::pair{marblewick_color::Color{ColorMode::Rgb, {1, 0, 0, 0}, 1}, 1.0f};
  base.document.channels = {channel, channel};
  EXPECT_TRUE(finite::check(base).has_value());

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    void (*spoil)(Manifest&, float, double);
    const char* path;
  };
  const Case cases[] = {
      {[](Manifest& m, float f, double) { m.document.resolution_dpi = f; },
       "document.resolution_dpi"},
      {[](Manifest& m, float, double d) { m.document.ruler_origin.second = d; },
       "document.ruler_origin[1]"},
      {[](Manifest& m, float f, double) { m.document.channels[1].opacity = f; },
       "document.channels[1].opacity"},
      {[](Manifest& m, float f, double) { m.document.channels[0].spot->second = f; },
       "document.channels[0].spot[1]"},
      {[](Manifest& m, float f, double) { m.document.channels[1].spot->first.c[2] = f; },
       "document.channels[1].spot[0].c[2]"},
      {[](Manifest& m, float f, double) { m.document.global_light.altitude = f; },
       "document.global_light.altitude"},
  };
  for (const Case& c : cases) {
    Manifest spoilt = base;
    c.spoil(spoilt, nan, inf);
    const auto checked = finite::check(spoilt);
    ASSERT_FALSE(checked.has_value()) << c.path;
    EXPECT_EQ(checked.error().text, c.path);
  }
}

TEST(ManifestDocument, ReadRecordGivesTheFormatsJsonError) {
  const auto read_back = read_record<DocM>(nlohmann::json::parse(R"({"id": 1})"));
  ASSERT_FALSE(read_back.has_value());
  EXPECT_EQ(read_back.error().kind(), FormatError::Json);
  EXPECT_EQ(read_back.error().message(), "manifest JSON: missing field `name`");
}

}  // namespace
}  // namespace marblewick_format::manifest
