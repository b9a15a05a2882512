// Loading's own checks, on manifests saved from a small document and then
// edited: the format version, the canvas against the limits, trailing text,
// layer records read one by one with their group children lifted out.

#include "libs/doc/document.hpp"
#include "libs/format/lib.hpp"
#include "libs/format/manifest/document.hpp"
#include "libs/format/store.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace marblewick_format::store {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;

// manifest.json alone.
class ManifestSource final : public ByteSource {
 public:
  explicit ManifestSource(std::string text) : text_(std::move(text)) {}
  std::expected<Bytes, FormatError> get(std::string_view name, std::uint64_t max) override {
    if (name != "manifest.json") return std::unexpected(FormatError::corrupt("missing `" + std::string(name) + "`"));
    if (text_.size() > max) return std::unexpected(FormatError::limit_exceeded("too large"));
    return Bytes(text_.begin(), text_.end());
  }

 private:
  std::string text_;
};

// The manifest of a saved document with a group holding one raster layer.
nlohmann::json saved_manifest() {
  marblewick_doc::Document doc =
      marblewick_doc::Document::new_("small", 300, 200, ColorMode::Rgb, SampleType::U8);
  marblewick_doc::Group group;
  group.children.push_back(marblewick_doc::Layer::raster("inner", {ColorMode::Rgb, SampleType::U8, true}));
  doc.layers.push_back(marblewick_doc::Layer::new_("group", std::move(group)));
  const Bytes archive = save_to_bytes(doc, {}).value();
  const auto reader = zip::ZipReader::open(archive).value();
  const Bytes text = reader.read_by_name("manifest.json", 1 << 20).value();
  return nlohmann::json::parse(text.begin(), text.end());
}

std::expected<manifest::Manifest, FormatError> read(const std::string& text) {
  ManifestSource source(text);
  return read_manifest(source, 1 << 20);
}

TEST(StoreLoad, FormatVersions) {
  nlohmann::json m = saved_manifest();
  ASSERT_TRUE(read(m.dump()));
  const struct {
    const char* version;
    FormatError error;
  } cases[] = {
      {"1.0", FormatError::corrupt("manifest has no format_version")},
      {"-1", FormatError::corrupt("manifest has no format_version")},
      {"\"1\"", FormatError::corrupt("manifest has no format_version")},
      {"null", FormatError::corrupt("manifest has no format_version")},
      {"0", FormatError::corrupt("format_version 0 is invalid")},
      {"2", FormatError::too_new(2, 1)},
      {"4294967295", FormatError::too_new(4294967295u, 1)},
      {"4294967296", FormatError::corrupt("format_version out of range")},
      {"4294967297", FormatError::corrupt("format_version out of range")},
  };
  for (const auto& c : cases) {
    m["format_version"] = nlohmann::json::parse(c.version);
    EXPECT_EQ(read(m.dump()).error(), c.error) << c.version;
  }
  EXPECT_EQ(read("[1]").error(), FormatError::corrupt("manifest has no format_version"));
  EXPECT_EQ(read("{}").error(), FormatError::corrupt("manifest has no format_version"));
  EXPECT_EQ(FormatError::too_new(2, 1).message(),
            "bundle written by a newer version (format 2, this build reads up to 1)");
}

TEST(StoreLoad, TextAroundTheValue) {
  const std::string text = saved_manifest().dump();
  EXPECT_TRUE(read(" \t\r\n" + text + "\n \t\r"));
  const auto trailing = read(text + " x");
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().kind(), FormatError::Json);
  EXPECT_EQ(read(std::string(368, '[') + std::string(368, ']')).error().message(),
            "limit exceeded: manifest JSON nested deeper than 367 levels");
}

TEST(StoreLoad, GroupChildrenComeFromTheirOwnArray) {
  nlohmann::json m = saved_manifest();
  const auto plain = read(m.dump()).value();
  ASSERT_EQ(plain.document.layers.size(), 1u);

  // Children inside a raster's content are ignored.
  nlohmann::json inner = m["document"]["layers"][0]["content"]["children"][0];
  inner["content"]["children"] = nlohmann::json::array({inner});
  m["document"]["layers"][0]["content"]["children"][0] = inner;
  EXPECT_EQ(read(m.dump()).value(), plain);
}

TEST(StoreLoad, CanvasLimits) {
  nlohmann::json m = saved_manifest();
  const struct {
    std::uint32_t w, h;
    std::string message;
  } cases[] = {
      {300000, 300000, ""},
      {0, 100, "corrupt .mwick bundle: canvas size 0x100 is empty"},
      {100, 0, "corrupt .mwick bundle: canvas size 100x0 is empty"},
      {300001, 1, "limit exceeded: canvas 300001x1 exceeds 300000 pixels per side"},
  };
  for (const auto& c : cases) {
    m["document"]["size"] = {{"width", c.w}, {"height", c.h}};
    ManifestSource source(m.dump());
    const auto loaded = load(source, LoadLimits{});
    if (c.message.empty()) {
      EXPECT_TRUE(loaded) << loaded.error().message();
    } else {
      EXPECT_EQ(loaded.error().message(), c.message);
    }
  }
  LoadLimits small;
  small.max_pixels = 999;
  m["document"]["size"] = {{"width", 100}, {"height", 10}};
  ManifestSource source(m.dump());
  EXPECT_EQ(load(source, small).error().message(),
            "limit exceeded: canvas 100x10 exceeds 999 pixels");
}

TEST(StoreLoad, NonFiniteNumbersAreOutOfRange) {
  nlohmann::json m = saved_manifest();
  // Too large for a 32-bit float: reads as infinity.
  m["document"]["layers"][0]["opacity"] = 1e300;
  EXPECT_EQ(read(m.dump()).error(),
            FormatError::corrupt("`document.layers[0].opacity` is out of range"));
}

TEST(StoreLoad, AMissingManifestInAFolder) {
  marblewick_testing::TempFolder tmp;
  std::filesystem::create_directory(tmp.path() / "b.mwick");
  EXPECT_EQ(load_path_with(tmp.path() / "b.mwick", LoadLimits{}).error(),
            FormatError::corrupt("missing `manifest.json`"));
  const auto missing = load_path_with(tmp.path() / "none.mwick", LoadLimits{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), FormatError::Io);
}

}  // namespace
}  // namespace marblewick_format::store
