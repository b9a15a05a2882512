#include "libs/format/store/compress.hpp"
#include "libs/format/store/load_fetch.hpp"
#include "libs/format/store/objects.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace marblewick_format::store {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Entries held in memory; counts what was asked for.
class MapSource final : public ByteSource {
 public:
  std::map<std::string, Bytes, std::less<>> entries;
  std::map<std::string, std::uint64_t, std::less<>> asked;  // name -> max of the last get
  int gets = 0;

  std::expected<Bytes, FormatError> get(std::string_view name, std::uint64_t max) override {
    ++gets;
    asked[std::string(name)] = max;
    const auto it = entries.find(name);
    if (it == entries.end()) return std::unexpected(FormatError::corrupt("missing `" + std::string(name) + "`"));
    return it->second;
  }

  // Stores `raw` as a frame under its own hash; gives the hash.
  std::string put(const char* folder, const Bytes& raw) {
    const std::string hash = hash_bytes(raw);
    entries[std::string(folder) + "/" + hash + ".zst"] = compress_frame(raw);
    return hash;
  }
};

TEST(StoreLoadFetch, TilesAreCheckedAgainstTheirLengthAndName) {
  MapSource source;
  const Bytes raw(65536, 3);
  const std::string hash = source.put("tiles", raw);
  LoadFetch fetch(source, LoadLimits{});
  EXPECT_EQ(fetch.tile(hash, 65536).value(), raw);
  // Stored bytes are bounded by the length and an eighth of it, plus 4096.
  EXPECT_EQ(source.asked.at(tile_entry_name(hash)), 65536u + 8192u + 4096u);
  EXPECT_EQ(fetch.expanded(), 65536u);
  // Tiles are not kept: the loader shares them itself.
  fetch.tile(hash, 65536);
  EXPECT_EQ(source.gets, 2);

  const auto longer = fetch.tile(hash, 65535);
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error().text(), tile_entry_name(hash) + ": expected 65535 bytes, got 65536");

  // Stored under another content's name.
  const std::string other = hash_bytes(Bytes(65536, 4));
  source.entries[tile_entry_name(other)] = source.entries.at(tile_entry_name(hash));
  EXPECT_EQ(fetch.tile(other, 65536).error().text(),
            tile_entry_name(other) + ": content does not match its hash");

  for (const std::string bad : {std::string(64, 'A'), std::string(63, 'a'), std::string("../x")}) {
    EXPECT_EQ(fetch.tile(bad, 1).error(), FormatError::corrupt("invalid tile hash `" + bad + "`"));
  }
}

TEST(StoreLoadFetch, TheExpandedBudgetCountsTilesBeforeReading) {
  MapSource source;
  const std::string hash = source.put("tiles", Bytes(100, 1));
  LoadLimits limits;
  limits.max_expanded_bytes = 150;
  LoadFetch fetch(source, limits);
  EXPECT_TRUE(fetch.tile(hash, 100));
  const auto over = fetch.tile(hash, 100);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "limit exceeded: bundle expands beyond 150 bytes");
  EXPECT_EQ(source.gets, 1);  // refused before the entry was read
}

TEST(StoreLoadFetch, BlobsAreReadOnceAndShared) {
  MapSource source;
  const std::string hash = source.put("blobs", Bytes{'e', 'x', 'i', 'f'});
  const std::string empty = source.put("blobs", Bytes{});
  LoadFetch fetch(source, LoadLimits{});
  const auto a = fetch.blob(hash).value();
  const auto b = fetch.blob(hash).value();
  EXPECT_EQ(a, b);
  EXPECT_EQ(*a, (Bytes{'e', 'x', 'i', 'f'}));
  EXPECT_EQ(source.gets, 1);
  EXPECT_EQ(source.asked.at(blob_entry_name(hash)), LoadLimits{}.max_entry_bytes);
  EXPECT_TRUE(fetch.blob(empty).value()->empty());
  EXPECT_EQ(fetch.expanded(), 4u);

  EXPECT_EQ(fetch.blob(std::string(64, 'F')).error().text(),
            "invalid blob hash `" + std::string(64, 'F') + "`");
  EXPECT_EQ(fetch.blob(std::string(64, 'f')).error().text(),
            "missing `blobs/" + std::string(64, 'f') + ".zst`");
}

TEST(StoreLoadFetch, BlobLimits) {
  MapSource source;
  const std::string hash = source.put("blobs", Bytes(10, 'x'));
  LoadLimits entry;
  entry.max_entry_bytes = 9;
  LoadFetch small(source, entry);
  EXPECT_EQ(small.blob(hash).error().message(),
            "limit exceeded: " + blob_entry_name(hash) + " exceeds 9 bytes");

  LoadLimits expand;
  expand.max_expanded_bytes = 9;
  LoadFetch tight(source, expand);
  EXPECT_EQ(tight.blob(hash).error().message(), "limit exceeded: bundle expands beyond 9 bytes");
}

}  // namespace
}  // namespace marblewick_format::store
