#include "libs/format/store/bundle_files.hpp"
#include "libs/format/store/bundle_save.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace marblewick_format::store {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_raster::SharedTile;
using marblewick_raster::Tile;
using marblewick_testing::TempFolder;

constexpr PixelFormat kGray8{ColorMode::Grayscale, SampleType::U8, false};
constexpr std::uint64_t kBudget = 16777216;

// Three tiles and two blobs, each its own content.
Prepared sample_prepared(std::uint8_t first_tile = 1) {
  Prepared p;
  const std::string manifest = "{\"format_version\": 1}";
  p.manifest.assign(manifest.begin(), manifest.end());
  for (std::uint8_t v = first_tile; v < first_tile + 3; ++v) {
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

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One save into `folder`, the lock released at the end.
SaveStats save(const fs::path& folder, const Prepared& p,
               std::optional<DirectoryVerificationCache>& cache, std::uint64_t budget = kBudget,
               const PreviewList& previews = {}) {
  auto bundle = open_bundle(folder, std::chrono::milliseconds(1000));
  EXPECT_TRUE(bundle.has_value()) << bundle.error().message();
  auto stats = write_prepared(*bundle, p, previews, cache, budget);
  EXPECT_TRUE(stats.has_value()) << stats.error().message();
  return stats.value_or(SaveStats{});
}

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(BundleWrite, FirstSaveWritesEverythingThenNothing) {
  TempFolder temp;
  const fs::path folder = temp.path() / "a" / "." / "doc.mwick";
  const Prepared p = sample_prepared();
  std::optional<DirectoryVerificationCache> cache;
  EXPECT_EQ(save(folder, p, cache), (SaveStats{.tiles = 3,
                                               .tiles_written = 3,
                                               .blobs = 2,
                                               .blobs_written = 2,
                                               .manifest_bytes = p.manifest.size()}));
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"blobs", "composite", "manifest.json",
                                                        "save.lock", "tiles"}));
  EXPECT_EQ(names_in(folder / "tiles").size(), 3u);
  EXPECT_EQ(names_in(folder / "blobs").size(), 2u);
  EXPECT_TRUE(fs::is_empty(folder / "composite"));
  EXPECT_EQ(cache->save_counter, 1u);
  EXPECT_EQ(cache->entries.size(), 5u);
  // Every object file is its frame.
  for (const auto& [name, object] : p.objects) {
    std::ifstream in(folder / name, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(content_matches(*object.raw(), file)) << name;
  }

  // Again: everything kept, whether read back (the rolling share) or not.
  for (const std::uint64_t budget : {kBudget, std::uint64_t{0}}) {
    EXPECT_EQ(
        save(folder, p, cache, budget),
        (SaveStats{.tiles = 3, .tiles_reused = 3, .blobs = 2, .manifest_bytes = p.manifest.size()}))
        << budget;
  }
  EXPECT_EQ(cache->save_counter, 3u);
}

TEST(BundleWrite, DamagedAndStaleObjects) {
  TempFolder temp;
  const fs::path folder = temp.path() / "doc.mwick";
  const Prepared p = sample_prepared();
  std::optional<DirectoryVerificationCache> cache;
  save(folder, p, cache, 0, {{"thumb.png", Bytes{'t'}}, {"composite/preview.png", Bytes{'c'}}});
  EXPECT_TRUE(fs::exists(folder / "thumb.png"));
  EXPECT_TRUE(fs::exists(folder / "composite" / "preview.png"));

  // A damaged tile (its signature changed) is verified and rewritten; a file
  // with an unmanaged name is never touched.
  const std::string tile = p.objects.rbegin()->first;
  write_text(folder / tile, "garbage");
  const std::string upper = "tiles/" + std::string(64, 'A') + ".zst";
  write_text(folder / upper, "keep");
  auto stats = save(folder, p, cache, 0);
  EXPECT_EQ(stats.tiles_written, 1u);
  EXPECT_EQ(stats.tiles_reused, 2u);
  EXPECT_EQ(stats.removed, 0u);
  EXPECT_FALSE(fs::exists(folder / "thumb.png")) << "a preview the save did not have";
  EXPECT_FALSE(fs::exists(folder / "composite" / "preview.png"));
  EXPECT_TRUE(fs::exists(folder / upper));

  // Objects the new manifest no longer names go after it is written.
  const Prepared next = sample_prepared(2);
  std::string gone;
  for (const auto& [name, object] : p.objects) {
    if (!next.objects.contains(name)) gone = name;
  }
  ASSERT_FALSE(gone.empty());
  stats = save(folder, next, cache, 0);
  EXPECT_EQ(stats.tiles_written, 1u);
  EXPECT_EQ(stats.tiles_reused, 2u);
  EXPECT_EQ(stats.removed, 1u);
  EXPECT_FALSE(fs::exists(folder / gone));
  EXPECT_FALSE(cache->entries.contains(gone));
  EXPECT_EQ(names_in(folder / "tiles").size(), 4u) << "three tiles and the unmanaged file";
}

TEST(BundleWrite, RollingRecheckFindsUnchangedSignatures) {
  TempFolder temp;
  const fs::path folder = temp.path() / "doc.mwick";
  const Prepared p = sample_prepared();
  std::optional<DirectoryVerificationCache> cache;
  save(folder, p, cache);
  // Altered bytes under a signature the cache believes: unnoticed without a
  // recheck, found when the rolling share reaches the file.
  const std::string tile = p.objects.rbegin()->first;
  write_text(folder / tile, "tampered");
  cache->entries.at(tile).signature = path_signature(folder / tile).value().value();
  EXPECT_EQ(save(folder, p, cache, 0).tiles_written, 0u);
  cache->entries.at(tile).generation = 0;
  EXPECT_EQ(save(folder, p, cache, 1).tiles_written, 1u);
  EXPECT_EQ(save(folder, p, cache, 0).tiles_written, 0u);
}

TEST(BundleWrite, RollingRecheckOrder) {
  std::optional<DirectoryVerificationCache> cache;
  Prepared p = sample_prepared();
  EXPECT_TRUE(rolling_recheck(cache, kBudget, p.objects).empty());
  cache = DirectoryVerificationCache{};
  std::vector<std::string> names;
  for (const auto& [name, object] : p.objects) names.push_back(name);
  // Generations 3, 1, 1, 2, 5 with sizes 10 each; one record of no object.
  const std::uint64_t generations[] = {3, 1, 1, 2, 5};
  for (std::size_t i = 0; i < names.size(); ++i) {
    cache->entries[names[i]] = Verified{generations[i], FileSignature{.size = 10}};
  }
  cache->entries["tiles/gone"] = Verified{0, FileSignature{.size = 10}};
  using Names = std::set<std::string>;
  EXPECT_EQ(rolling_recheck(cache, 0, p.objects), Names{});
  EXPECT_EQ(rolling_recheck(cache, 1, p.objects), (Names{names[1]})) << "the first always";
  EXPECT_EQ(rolling_recheck(cache, 20, p.objects), (Names{names[1], names[2]}));
  EXPECT_EQ(rolling_recheck(cache, 29, p.objects), (Names{names[1], names[2]}));
  EXPECT_EQ(rolling_recheck(cache, 30, p.objects), (Names{names[1], names[2], names[3]}));
  cache->entries[names[1]].signature.size = 1 << 30;
  EXPECT_EQ(rolling_recheck(cache, kBudget, p.objects), (Names{names[1]}));
}

}  // namespace
}  // namespace marblewick_format::store
