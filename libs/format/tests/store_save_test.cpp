// Saving whole documents: both forms reopen equal, content addressing holds for every object
// (checked with the zstd and b3sum tools), a second save with one writer
// hashes and compresses nothing, the archive passes other ZIP readers, and
// the preparation's refusals.

#include "libs/doc/document.hpp"
#include "libs/format/lib.hpp"
#include "libs/format/store.hpp"
#include "libs/format/store/compress.hpp"
#include "libs/format/tests/run_tool.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace marblewick_format::store {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::Document;
using marblewick_doc::Layer;
using marblewick_geom::TileCoord;
using marblewick_raster::SharedTile;
using marblewick_raster::Surface;
using marblewick_raster::Tile;
namespace fs = std::filesystem;

constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};

SharedTile patterned(const PixelFormat& format, std::uint8_t seed) {
  Tile tile = Tile::filled(format, Bytes(format.pixel_bytes(), 0));
  {
    auto lease = tile.bytes_mut();
    auto bytes = marblewick_raster::as_u8(lease.bytes());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>((i % 251) * seed + (i >> 12));
    }
  }
  return SharedTile(std::move(tile));
}

// Raster layers sharing a tile (within a surface and across layers), tiles
// at negative positions, a 16-bit surface, a mask, raw PSD bytes, a fill, a
// chain of groups 100 deep and document-wide blobs and surfaces.
Document fixture() {
  Document doc = Document::new_("fixture", 600, 400, ColorMode::Rgb, SampleType::U8);
  doc.icc_profile = marblewick_doc::ByteBlock{std::make_shared<const Bytes>(Bytes(300, 0x11))};

  const SharedTile shared = patterned(kRgba8, 3);
  Surface a = Surface::new_(kRgba8);
  a.put_tile(TileCoord{0, 0}, shared);
  a.put_tile(TileCoord{1, 0}, shared);
  a.put_tile(TileCoord{-1, -2}, patterned(kRgba8, 5));
  Layer first = Layer::new_("A", marblewick_doc::Raster{a});
  first.opacity = 0.5f;
  first.mask = marblewick_doc::LayerMask::reveal_all();
  first.mask->surface.put_tile(TileCoord{0, 0}, patterned({ColorMode::Grayscale, SampleType::U8, false}, 7));
  first.effects.psd_raw = std::make_shared<const Bytes>(Bytes{'l', 'f', 'x', '2'});
  first.psd_blocks.push_back({{'l', 's', 'c', 't'}, marblewick_doc::ByteBlock{std::make_shared<const Bytes>(Bytes{1, 2, 3})}});
  doc.layers.push_back(std::move(first));

  Surface b = Surface::new_(kRgba8);
  b.put_tile(TileCoord{0, 0}, shared);
  doc.layers.push_back(Layer::new_("B", marblewick_doc::Raster{b}));

  const PixelFormat rgba16{ColorMode::Rgb, SampleType::U16, true};
  Surface deep = Surface::new_(rgba16);
  deep.put_tile(TileCoord{2, -3}, patterned(rgba16, 9));
  Layer innermost = Layer::new_("deep", marblewick_doc::Raster{deep});
  for (int level = 0; level < 100; ++level) {
    marblewick_doc::Group group;
    group.children.push_back(std::move(innermost));
    innermost = Layer::new_("group " + std::to_string(level), std::move(group));
  }
  doc.layers.push_back(std::move(innermost));

  doc.layers.push_back(Layer::new_(
      "fill", marblewick_doc::Fill{marblewick_doc::Fill::Solid{
                  marblewick_color::Color{ColorMode::Rgb, {0.25f, 0.5f, 1.0f, 0.0f}, 1.0f}}}));

  Surface selection = Surface::new_({ColorMode::Grayscale, SampleType::U8, false});
  selection.put_tile(TileCoord{0, 0}, patterned({ColorMode::Grayscale, SampleType::U8, false}, 7));
  doc.selection = selection;
  return doc;
}

fs::path write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::set<std::string> object_names(const Bytes& archive) {
  std::set<std::string> names;
  const auto reader = zip::ZipReader::open(archive).value();
  for (const auto& entry : reader.entries()) {
    if (entry.name.starts_with("tiles/") || entry.name.starts_with("blobs/")) names.insert(entry.name);
  }
  return names;
}

TEST(StoreSave, SharedContentIsOneObject) {
  const Document doc = fixture();
  MwickWriter writer;
  const auto saved = writer.save_zip(doc, {});
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_TRUE(is_mwick(saved->bytes));
  // Tiles: the shared one, (-1, -2), the mask's and selection's, the deep
  // one. Blobs: the ICC profile, lfx2 and lsct.
  EXPECT_EQ(saved->stats.tiles, 4u);
  EXPECT_EQ(saved->stats.blobs, 3u);
  EXPECT_EQ(saved->stats.tiles_written, 4u);
  EXPECT_EQ(saved->stats.blobs_written, 3u);
  EXPECT_EQ(object_names(saved->bytes).size(), 7u);
}

TEST(StoreSave, ZipAndFolderFormsReopenEqual) {
  const Document doc = fixture();
  marblewick_testing::TempFolder tmp;
  const auto path = write_file(tmp.path() / "doc.mwick", save_to_bytes(doc, {}).value());
  const auto zip_loaded = load_path_with(path, LoadLimits{});
  ASSERT_TRUE(zip_loaded) << zip_loaded.error().message();
  EXPECT_EQ(*zip_loaded, doc);

  MwickWriter writer;
  const auto stats = writer.save_dir_with(doc, tmp.path() / "bundle.mwick", {});
  ASSERT_TRUE(stats) << stats.error().message();
  const auto dir_loaded = load_path_with(tmp.path() / "bundle.mwick", LoadLimits{});
  ASSERT_TRUE(dir_loaded) << dir_loaded.error().message();
  EXPECT_EQ(*dir_loaded, doc);
}

TEST(StoreSave, ASecondSaveHashesAndCompressesNothing) {
  const Document doc = fixture();
  MwickWriter writer;
  const auto first = writer.save_zip(doc, {});
  ASSERT_TRUE(first);
  const auto again = writer.prepare(doc, false, false);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->hashed, 0u);
  const auto second = writer.save_zip(doc, {});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->bytes, first->bytes);
  EXPECT_EQ(second->stats.tiles_written, 0u);
  EXPECT_EQ(second->stats.blobs_written, 0u);
  EXPECT_EQ(second->stats.tiles_reused, second->stats.tiles);

  // A fresh writer gives the same archive, compressing everything again.
  EXPECT_EQ(save_to_bytes(doc, {}).value(), first->bytes);

  // Budget 0: the same bytes, every object compressed again.
  writer.set_compressed_cache_budget(0);
  const auto third = writer.save_zip(doc, {});
  EXPECT_EQ(third->bytes, first->bytes);
  EXPECT_EQ(third->stats.tiles_written, third->stats.tiles);
}

TEST(StoreSave, EveryObjectMatchesItsNameUnderTheTools) {
  const auto zstd = testing::find_program("zstd");
  const auto b3sum = testing::find_program("b3sum");
  const auto unzip = testing::find_program("unzip");
  const auto python = testing::find_program("python3");
  if (!zstd || !b3sum || !unzip || !python) GTEST_SKIP() << "zstd, b3sum, unzip or python3 missing";
  const Bytes archive = save_to_bytes(fixture(), {}).value();
  marblewick_testing::TempFolder tmp;
  const auto path = write_file(tmp.path() / "doc.mwick", archive);

  // The manifest's data at 43; other readers accept the archive.
  EXPECT_EQ(std::string(archive.begin() + 30, archive.begin() + 43), "manifest.json");
  EXPECT_EQ(archive[43], '{');
  const auto tested = testing::run_tool(*unzip, {"-t", path.string()});
  EXPECT_EQ(tested.exit_code, 0) << tested.output;
  const auto py = testing::run_tool(*python, {"-c", R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    infos = z.infolist()
    assert infos[0].filename == 'manifest.json'
    for i in infos:
        assert i.compress_type == zipfile.ZIP_STORED and i.flag_bits & 0x0800, i
print('ok')
)", path.string()});
  EXPECT_EQ(py.output, "ok\n");

  const auto out = tmp.path() / "x";
  ASSERT_EQ(testing::run_tool(*unzip, {"-q", path.string(), "-d", out.string()}).exit_code, 0);
  for (const std::string& name : object_names(archive)) {
    const auto plain = tmp.path() / "plain";
    fs::remove(plain);
    const auto decoded = testing::run_tool(*zstd, {"-q", "-d", (out / name).string(), "-o", plain.string()});
    ASSERT_EQ(decoded.exit_code, 0) << name << decoded.output;
    const auto sum = testing::run_tool(*b3sum, {"--no-names", plain.string()});
    EXPECT_EQ(sum.output.substr(0, 64), name.substr(6, 64)) << name;
  }
}

TEST(StoreSave, PreparationRefusals) {
  Document doc = fixture();
  MwickWriter writer;
  // One level more than the fixture's 100.
  {
    Document deeper = doc;
    marblewick_doc::Group group;
    group.children.push_back(deeper.layers[2]);
    deeper.layers[2] = Layer::new_("outer", std::move(group));
    const auto refused = writer.prepare(deeper, false, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "limit exceeded: layer groups nested deeper than 100");
  }
  doc.layers[1].opacity = std::numeric_limits<float>::quiet_NaN();
  const auto nan = writer.save_zip(doc, {});
  ASSERT_FALSE(nan);
  EXPECT_EQ(nan.error(), FormatError::non_finite("document.layers[1].opacity"));
}

std::expected<Bytes, std::string> fake_png(std::uint32_t w, std::uint32_t h,
                                           std::span<const std::uint8_t>) {
  const std::string text = "PNG " + std::to_string(w) + "x" + std::to_string(h);
  return Bytes(text.begin(), text.end());
}

TEST(StoreSave, PreviewsAreStoredAfterTheManifest) {
  set_png_encoder(&fake_png);
  const Document doc = fixture();
  MwickWriter writer;
  const PreviewImage image{Bytes(16, 0xff), 2, 2};
  SaveOptions composite_only;
  composite_only.composite = image;
  const auto saved = writer.save_zip(doc, composite_only);
  ASSERT_TRUE(saved) << saved.error().message();
  const auto reader = zip::ZipReader::open(saved->bytes).value();
  EXPECT_EQ(reader.entries()[1].name, "composite/preview.png");
  EXPECT_EQ(reader.find("thumb.png"), nullptr);
  const Bytes manifest = reader.read_by_name("manifest.json", 1 << 24).value();
  const std::string text(manifest.begin(), manifest.end());
  EXPECT_NE(text.find("\"composite\": \"composite/preview.png\""), std::string::npos);
  EXPECT_NE(text.find("\"thumbnail\": null"), std::string::npos);

  PreviewImage bad = image;
  bad.rgba.pop_back();
  set_png_encoder(nullptr);
  const auto refused = writer.save_zip(doc, {.thumbnail = image, .composite = bad});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "unsupported .mwick feature: preview: no PNG encoder is installed");
}

}  // namespace
}  // namespace marblewick_format::store
