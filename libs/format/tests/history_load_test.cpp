#include "libs/format/history.hpp"
#include "libs/format/history/preflight.hpp"
#include "libs/format/store/compress.hpp"
#include "libs/format/tests/zip_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

namespace marblewick_format::history {
namespace {

namespace archive = zelvo_zovov_history::archive;
using testing::Bytes;
using testing::central_record;
using testing::set_u16;
using testing::set_u32;
using testing::stored_archive;

const std::string kHash = std::string(64, 'a');
const std::string kTile = "tiles/" + kHash + ".zst";

// The index of one state (id 1) and one tile object.
std::string index_text(std::uint32_t version = 1) {
  archive::HistoryIndex index;
  index.version = version;
  index.states = {{.id = 1,
                   .label = "Open",
                   .layers = {},
                   .manifest = "history/states/1.json",
                   .manifest_blake3 = kHash}};
  index.objects = {{.path = kTile, .encoded_bytes = 4, .decoded_bytes = 4}};
  return archive::index_text(index);
}

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries whole() {
  return {{"manifest.json", "{}"},
          {"history/index.json", index_text()},
          {"history/states/1.json", "{}"},
          {kTile, "zstd"}};
}

std::string load_error(const Bytes& bytes, const ArchiveLimits& limits = {}) {
  const auto loaded = load_history_from_bytes(bytes, {limits, {}});
  return loaded ? std::string("loaded") : loaded.error().message();
}

TEST(HistoryLoad, DirectoryChecks) {
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    ArchiveLimits limits;
    std::string expected;
  };
  ArchiveLimits two_entries;
  two_entries.max_states = 0;
  two_entries.max_objects = 0;
  ArchiveLimits small_index;
  small_index.max_index_bytes = 10;
  const std::vector<Case> cases = {
      {"too short",
       [] { return Bytes(21, 0); },
       {},
       "corrupt .mwick bundle: invalid history ZIP directory sizes"},
      {"no end record",
       [] { return Bytes(100, 7); },
       {},
       "corrupt .mwick bundle: invalid history ZIP directory sizes"},
      {"a comment the record does not declare",
       [] {
         Bytes b = stored_archive(whole());
         b.push_back(0);
         return b;
       },
       {},
       "corrupt .mwick bundle: invalid history ZIP directory sizes"},
      {"too many entries", [] { return stored_archive(whole()); }, two_entries,
       "limit exceeded: too many history ZIP entries"},
      {"an extra preview",
       [] {
         auto entries = whole();
         entries.emplace_back("thumb.png", "png");
         return stored_archive(entries);
       },
       {},
       "corrupt .mwick bundle: unexpected history entry `thumb.png`"},
      {"a name over 96 bytes",
       [] {
         return stored_archive({{"history/states/" + std::string(82, '1') + ".json", "{}"}});
       },
       {},
       "limit exceeded: history ZIP entry name exceeds 96 bytes"},
      {"method 12",
       [] {
         Bytes b = stored_archive(whole());
         set_u16(b, central_record(b, 0) + 10, 12);
         return b;
       },
       {},
       "unsupported .mwick feature: history ZIP compression method 12"},
      {"stored with two sizes",
       [] {
         Bytes b = stored_archive(whole());
         set_u32(b, central_record(b, 1) + 20, 3);
         return b;
       },
       {},
       "corrupt .mwick bundle: STORE history entry `history/index.json` has inconsistent sizes"},
      {"a name that is not UTF-8",
       [] {
         Bytes b = stored_archive(whole());
         b[central_record(b, 0) + 46] = 0xff;
         return b;
       },
       {},
       "corrupt .mwick bundle: history ZIP entry name is not UTF-8"},
      {"an index over its budget", [] { return stored_archive(whole()); }, small_index,
       "limit exceeded: history ZIP entry `history/index.json` exceeds 10 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(load_error(c.make(), c.limits), c.expected) << c.what;

  ArchiveLimits tiny_archive;
  tiny_archive.max_archive_bytes = 100;
  EXPECT_EQ(load_error(stored_archive(whole()), tiny_archive),
            "limit exceeded: history archive exceeds 100 bytes");
}

TEST(HistoryLoad, IndexAndEntries) {
  struct Case {
    const char* what;
    Entries entries;
    std::string expected;
  };
  auto with = [](std::function<void(Entries&)> change) {
    Entries e = whole();
    change(e);
    return e;
  };
  const std::vector<Case> cases = {
      {"no index", with([](Entries& e) { e.erase(e.begin() + 1); }),
       "corrupt .mwick bundle: missing `history/index.json`"},
      {"index not JSON", with([](Entries& e) { e[1].second = "{"; }), "manifest JSON: "},
      {"newer version", with([](Entries& e) { e[1].second = index_text(2); }),
       "corrupt .mwick bundle: history archive version 2 is newer than supported version 1"},
      {"a repeated entry", with([](Entries& e) { e.push_back(e[2]); }),
       "corrupt .mwick bundle: unexpected or duplicate history entry `history/states/1.json`"},
      {"an object the index does not list",
       with([](Entries& e) { e.emplace_back("blobs/" + kHash + ".zst", "z"); }),
       "corrupt .mwick bundle: unexpected or duplicate history entry `blobs/" + kHash + ".zst`"},
      {"a state without its manifest", with([](Entries& e) { e.erase(e.begin() + 2); }),
       "corrupt .mwick bundle: missing `history/states/1.json`"},
  };
  for (const auto& c : cases) {
    const std::string error = load_error(stored_archive(c.entries));
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.what << ": " << error;
  }
}

TEST(HistoryLoad, Deflated) {
  // DEFLATE entries pass the directory check.
  const Bytes deflated =
      testing::method_archive("manifest.json", testing::raw_deflate("{}"), 8, "{}", 2);
  EXPECT_TRUE(preflight_zip(deflated, {}).has_value());
}

TEST(HistoryLoad, FetchChecksEachObject) {
  const std::vector<std::uint8_t> raw(64, 9);
  const std::string hash = store::hash_bytes(raw);
  const auto frame = store::compress_frame(raw);
  const std::string stored(frame.begin(), frame.end());
  const std::string tile = store::tile_entry_name(hash);
  const std::string blob = store::blob_entry_name(hash);
  const std::string wrong = store::tile_entry_name(std::string(64, 'b'));
  const Bytes bytes = stored_archive({{tile, stored}, {blob, stored}, {wrong, stored}});
  const auto reader = zip::ZipReader::open(bytes).value();
  archive::HistoryIndex index;
  index.objects = {{tile, frame.size(), raw.size()},
                   {blob, frame.size(), raw.size()},
                   {wrong, frame.size(), raw.size()}};

  HistoryFetch fetch(reader, index, {});
  EXPECT_EQ(fetch.tile(hash, raw.size()).value(), raw);
  EXPECT_EQ(fetch.tile(hash, raw.size() + 1).error().message(),
            "corrupt .mwick bundle: tile `" + tile + "` has the wrong length");
  EXPECT_EQ(fetch.tile(hash, raw.size() - 1).error().message(),
            "limit exceeded: object `" + tile + "` exceeds its decoded byte budget");
  EXPECT_EQ(fetch.tile(std::string(64, 'b'), raw.size()).error().message(),
            "corrupt .mwick bundle: " + wrong + ": content does not match its hash");
  EXPECT_EQ(fetch.tile(std::string(64, 'c'), raw.size()).error().message(),
            "corrupt .mwick bundle: missing history object record `" +
                store::tile_entry_name(std::string(64, 'c')) + "`");
  const auto first = fetch.blob(hash).value();
  EXPECT_EQ(fetch.blob(hash).value(), first) << "one shared buffer per hash";
  EXPECT_EQ(fetch.used(), 2u);

  index.objects[0].encoded_bytes += 1;
  HistoryFetch misrecorded(reader, index, {});
  EXPECT_EQ(misrecorded.tile(hash, raw.size()).error().message(),
            "corrupt .mwick bundle: object `" + tile + "` differs from its recorded encoded size");

  // The decoded budget runs over the whole load.
  HistoryLoadLimits budget;
  budget.load.max_expanded_bytes = raw.size() + 10;
  index.objects[0].encoded_bytes -= 1;
  HistoryFetch bounded(reader, index, budget);
  EXPECT_TRUE(bounded.tile(hash, raw.size()).has_value());
  EXPECT_EQ(bounded.blob(hash).error().message(),
            "limit exceeded: object `" + blob + "` exceeds its decoded byte budget");
}

}  // namespace
}  // namespace marblewick_format::history
