#include "libs/format/store/compress.hpp"
#include "libs/format/store/zip_save.hpp"
#include "libs/format/tests/run_tool.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace marblewick_format::store {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_raster::SharedTile;
using marblewick_raster::Tile;

constexpr PixelFormat kGray8{ColorMode::Grayscale, SampleType::U8, false};

// A preparation made by hand: two blobs and three tiles, each its own content.
Prepared sample_prepared() {
  Prepared p;
  const std::string manifest = "{\"format_version\": 1}";
  p.manifest.assign(manifest.begin(), manifest.end());
  for (std::uint8_t v : {1, 2, 3}) {
    SharedTile tile(Tile::filled(kGray8, Bytes{v}));
    std::string name = tile_entry_name(hash_bytes(tile_le(*tile)));
    p.objects.emplace(std::move(name), Object(Object::Tile{std::move(tile), SampleType::U8}));
  }
  for (const Bytes& b : {Bytes{}, Bytes(5000, 'x')}) {
    p.objects.emplace(blob_entry_name(hash_bytes(b)),
                      Object(Object::Blob{std::make_shared<const Bytes>(b)}));
  }
  p.stats = SaveStats{.tiles = 3, .blobs = 2, .manifest_bytes = p.manifest.size()};
  return p;
}

std::vector<std::string> entry_names(const Bytes& archive) {
  std::vector<std::string> names;
  const auto reader = zip::ZipReader::open(archive).value();
  for (const auto& entry : reader.entries()) {
    names.push_back(entry.name);
  }
  return names;
}

ZipSave save_once(const Prepared& p, const PreviewList& previews, CompressedCache& cache) {
  auto fresh = par_compress(objects_to_compress(p, cache));
  EXPECT_TRUE(fresh);
  auto saved = assemble_zip(p, previews, std::move(*fresh), cache);
  EXPECT_TRUE(saved) << saved.error().message();
  return std::move(*saved);
}

TEST(StoreZipSave, ManifestFirstThenPreviewsThenObjectsByName) {
  const Prepared p = sample_prepared();
  CompressedCache cache;
  const PreviewList previews = {{"thumb.png", Bytes{'t'}}, {"composite/preview.png", Bytes{'c'}}};
  const ZipSave saved = save_once(p, previews, cache);

  std::vector<std::string> expected = {"manifest.json", "thumb.png", "composite/preview.png"};
  for (const auto& [name, object] : p.objects) expected.push_back(name);
  EXPECT_EQ(entry_names(saved.bytes), expected);
  EXPECT_TRUE(expected[3].starts_with("blobs/"));
  EXPECT_TRUE(expected[5].starts_with("tiles/"));
  // The manifest's data starts at 43.
  EXPECT_EQ(std::string(saved.bytes.begin() + 43, saved.bytes.begin() + 43 + 21),
            "{\"format_version\": 1}");
  EXPECT_EQ(saved.stats, (SaveStats{.tiles = 3, .tiles_written = 3, .blobs = 2, .blobs_written = 2,
                                    .manifest_bytes = 21}));

  // Every object entry is its frame, decoding to what its name hashes.
  const auto reader = zip::ZipReader::open(saved.bytes).value();
  for (const auto& [name, object] : p.objects) {
    const Bytes frame = reader.read_by_name(name, 1 << 20).value();
    const auto raw = decompress_bounded(frame, 1 << 20, DecodeBound::AtMost, 0, name).value();
    EXPECT_EQ(name.substr(6, 64), hash_bytes(raw));
  }
}

TEST(StoreZipSave, ASecondSaveReusesEveryObjectAndGivesTheSameBytes) {
  const Prepared p = sample_prepared();
  CompressedCache cache;
  const ZipSave first = save_once(p, {}, cache);
  EXPECT_EQ(cache.entries.size(), 5u);
  EXPECT_TRUE(objects_to_compress(p, cache).empty());
  const ZipSave second = save_once(p, {}, cache);
  EXPECT_EQ(second.bytes, first.bytes);
  // Reused blobs are counted nowhere.
  EXPECT_EQ(second.stats, (SaveStats{.tiles = 3, .tiles_reused = 3, .blobs = 2, .manifest_bytes = 21}));
  EXPECT_EQ(cache.entries.size(), 5u);

  // Without the objects' entries in the archive they leave the cache.
  Prepared smaller = p;
  smaller.objects.erase(smaller.objects.begin());
  save_once(smaller, {}, cache);
  EXPECT_EQ(cache.entries.size(), 4u);
}

TEST(StoreZipSave, AdmissionFollowsTheBudgetInNameOrder) {
  const Prepared p = sample_prepared();
  // Budget 0: nothing is kept, every save compresses everything.
  CompressedCache none;
  none.budget = 0;
  save_once(p, {}, none);
  EXPECT_TRUE(none.entries.empty());
  EXPECT_EQ(save_once(p, {}, none).stats.tiles_written, 3u);

  // Room for all but a large first object: it is passed over, the smaller
  // ones after it still enter.
  Prepared q;
  Bytes noise(4000);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  q.objects.emplace("blobs/1", Object(Object::Blob{std::make_shared<const Bytes>(noise)}));
  q.objects.emplace("blobs/2", Object(Object::Blob{std::make_shared<const Bytes>()}));
  q.objects.emplace("tiles/3", Object(Object::Tile{SharedTile(Tile::filled(kGray8, Bytes{4})),
                                                   SampleType::U8}));
  CompressedCache all;
  save_once(q, {}, all);
  std::uint64_t budget = 0;
  for (const auto& [name, bytes] : all.entries) budget += name == "blobs/1" ? 0 : bytes->capacity();
  CompressedCache some;
  some.budget = budget;
  save_once(q, {}, some);
  EXPECT_EQ(some.entries.size(), 2u);
  EXPECT_FALSE(some.entries.contains("blobs/1"));
  // One byte less and the last one no longer fits either.
  CompressedCache less;
  less.budget = budget - 1;
  save_once(q, {}, less);
  EXPECT_EQ(less.entries.size(), 1u);
  EXPECT_TRUE(less.entries.contains("blobs/2"));
}

TEST(StoreZipSave, AnAssemblyStoppedPartWayKeepsWhatItDidNotTake) {
  const Prepared p = sample_prepared();
  CompressedCache cache;
  save_once(p, {}, cache);
  ASSERT_EQ(cache.entries.size(), 5u);

  // The first object, then one whose name the archive refuses.
  Prepared stopped = p;
  const std::string first = stopped.objects.begin()->first;
  const std::string bad = first + "/../x";
  stopped.objects.emplace(bad, Object(Object::Blob{std::make_shared<const Bytes>()}));
  ASSERT_EQ(std::next(stopped.objects.begin())->first, bad);
  auto fresh = par_compress(objects_to_compress(stopped, cache)).value();
  const auto refused = assemble_zip(stopped, {}, std::move(fresh), cache);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), FormatError::unsupported("invalid zip entry name `" + bad + "`"));
  EXPECT_EQ(cache.entries.size(), 4u);
  EXPECT_FALSE(cache.entries.contains(first));
}

TEST(StoreZipSave, ArchivesPassZipfileAndUnzip) {
  const auto python = testing::find_program("python3");
  const auto unzip = testing::find_program("unzip");
  if (!python || !unzip) GTEST_SKIP() << "python3 or unzip not found";
  CompressedCache cache;
  const ZipSave saved = save_once(sample_prepared(), {{"thumb.png", Bytes{1, 2}}}, cache);
  marblewick_testing::TempFolder tmp;
  const auto path = tmp.path() / "doc.mwick";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(saved.bytes.data()),
             static_cast<std::streamsize>(saved.bytes.size()));
  const auto py = testing::run_tool(*python, {"-c", R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    for i in z.infolist():
        assert i.compress_type == zipfile.ZIP_STORED and i.flag_bits & 0x0800, i
print('ok')
)", path.string()});
  EXPECT_EQ(py.output, "ok\n");
  const auto t = testing::run_tool(*unzip, {"-t", path.string()});
  EXPECT_EQ(t.exit_code, 0) << t.output;
}

}  // namespace
}  // namespace marblewick_format::store
