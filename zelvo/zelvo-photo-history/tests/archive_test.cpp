#include "zelvo/zelvo-photo-history/src/archive.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zelvo_zovov_history::archive {
namespace {

const std::string kHashA(64, 'a');
const std::string kHashB = std::string(63, '0') + "f";

std::string tile_path(std::uint64_t n) { return fmt::format("tiles/{:064x}.zst", n); }

HistoryEntry entry(std::uint64_t id) {
  return {.id = id,
          .label = "Brush",
          .layers = {.active = 7, .selected = {7, 9}},
          .manifest = state_manifest_name(id),
          .manifest_blake3 = kHashA};
}

HistoryIndex small_index() {
  HistoryIndex index;
  index.cursor = 1;
  index.retained_start = true;
  index.states = {entry(0), entry(4)};
  index.objects = {
      {.path = "blobs/" + kHashB + ".zst", .encoded_bytes = 10, .decoded_bytes = 20},
      {.path = "tiles/" + kHashA + ".zst", .encoded_bytes = 30, .decoded_bytes = 262144}};
  return index;
}

std::string outcome(const HistoryIndex& index, const ArchiveLimits& limits = {}) {
  const auto checked = index.validate(limits);
  return checked ? std::string("ok") : checked.error().to_string();
}

TEST(ArchiveLimits, Defaults) {
  const ArchiveLimits limits;
  EXPECT_EQ(limits.max_archive_bytes, 2147483648u);
  EXPECT_EQ(limits.max_index_bytes, 8388608u);
  EXPECT_EQ(limits.max_states, 256u);
  EXPECT_EQ(limits.max_objects, 60000u);
  EXPECT_EQ(limits.max_manifest_bytes, 67108864u);
  EXPECT_EQ(limits.max_manifests_bytes, 268435456u);
  EXPECT_EQ(limits.max_object_bytes, 536870912u);
  EXPECT_EQ(limits.max_decoded_bytes, 4294967296u);
  EXPECT_EQ(limits.max_label_bytes, 4096u);
  EXPECT_EQ(limits.max_layer_targets, 65536u);
}

TEST(ArchiveError, Texts) {
  EXPECT_EQ(ArchiveError::invalid("x").to_string(), "invalid history archive: x");
  EXPECT_EQ(ArchiveError::limit("y").to_string(), "history archive limit exceeded: y");
  EXPECT_EQ(ArchiveError::newer_version(7).to_string(),
            "history archive version 7 is newer than supported version 1");
}

TEST(ObjectHash, NameRule) {
  struct Case {
    std::string name;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"tiles/" + kHashA + ".zst", true},
      {"blobs/" + kHashB + ".zst", true},
      {"TILES/" + kHashA + ".zst", false},
      {"tiles/" + kHashA + ".zstd", false},
      {"tiles/" + kHashA + ".ZST", false},
      {"tiles/" + kHashA.substr(1) + ".zst", false},
      {"tiles/" + kHashA.substr(1) + "A.zst", false},
      {"tiles/" + kHashA.substr(1) + "g.zst", false},
      {"other/" + kHashA + ".zst", false},
      {"tiles", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto hash = object_hash(c.name);
    EXPECT_EQ(hash.has_value(), c.ok) << c.name;
    if (hash) {
      EXPECT_EQ(*hash, c.name.substr(6, 64));
    }
  }
}

TEST(Validate, Cases) {
  struct Case {
    const char* what;
    std::function<void(HistoryIndex&)> change;
    std::string expected;
  };
  const std::string long_label(4097, 'x');
  const std::vector<Case> cases = {
      {"valid", [](HistoryIndex&) {}, "ok"},
      {"version 0", [](HistoryIndex& i) { i.version = 0; },
       "invalid history archive: unsupported history schema or capability"},
      {"version 7, wrong capability too",
       [](HistoryIndex& i) {
         i.version = 7;
         i.capability = "x";
       },
       "history archive version 7 is newer than supported version 1"},
      {"version 2", [](HistoryIndex& i) { i.version = 2; },
       "history archive version 2 is newer than supported version 1"},
      {"capability with a trailing space",
       [](HistoryIndex& i) { i.capability = "zelvo.zovov.editable-history "; },
       "invalid history archive: unsupported history schema or capability"},
      {"capability in capitals",
       [](HistoryIndex& i) { i.capability = "Zelvo.zovov.editable-history"; },
       "invalid history archive: unsupported history schema or capability"},
      {"cursor at the end", [](HistoryIndex& i) { i.cursor = 2; },
       "invalid history archive: history has no state at its cursor"},
      {"no states",
       [](HistoryIndex& i) {
         i.states.clear();
         i.cursor = 0;
       },
       "invalid history archive: history has no state at its cursor"},
      {"cursor at the last state", [](HistoryIndex& i) { i.cursor = 0; }, "ok"},
      {"duplicate id before its reference",
       [](HistoryIndex& i) {
         i.states[1].id = 0;
         i.states[1].manifest = "bad";
       },
       "invalid history archive: duplicate state id 0"},
      {"leading zero", [](HistoryIndex& i) { i.states[1].manifest = "history/states/04.json"; },
       "invalid history archive: invalid manifest reference for state 4"},
      {"JSON in capitals", [](HistoryIndex& i) { i.states[1].manifest = "history/states/4.JSON"; },
       "invalid history archive: invalid manifest reference for state 4"},
      {"digest with an upper-case letter",
       [](HistoryIndex& i) { i.states[0].manifest_blake3[10] = 'A'; },
       "invalid history archive: invalid manifest reference for state 0"},
      {"digest of 63", [](HistoryIndex& i) { i.states[0].manifest_blake3.pop_back(); },
       "invalid history archive: invalid manifest reference for state 0"},
      {"digest of 65", [](HistoryIndex& i) { i.states[0].manifest_blake3 += 'a'; },
       "invalid history archive: invalid manifest reference for state 0"},
      {"label of 4096 bytes", [](HistoryIndex& i) { i.states[1].label = std::string(4096, 'x'); },
       "ok"},
      {"label of 4097 bytes", [&](HistoryIndex& i) { i.states[1].label = long_label; },
       "history archive limit exceeded: state 4 label is too long"},
      {"label of 2049 two-byte characters",
       [](HistoryIndex& i) {
         i.states[1].label.clear();
         for (int k = 0; k < 2049; ++k) i.states[1].label += "\xc3\xa9";
       },
       "history archive limit exceeded: state 4 label is too long"},
      {"a repeated layer target",
       [](HistoryIndex& i) {
         i.states[1].layers.selected = {3, 5, 3};
       },
       "invalid history archive: state 4 repeats a layer target"},
      {"no targets at all",
       [](HistoryIndex& i) {
         i.states[1].layers.selected.clear();
         i.states[1].layers.active.reset();
       },
       "ok"},
      {"object prefix in capitals", [](HistoryIndex& i) { i.objects[1].path[0] = 'T'; },
       "invalid history archive: invalid or duplicate object `Tiles/" + kHashA + ".zst`"},
      {"repeated object", [](HistoryIndex& i) { i.objects.push_back(i.objects[0]); },
       "invalid history archive: invalid or duplicate object `blobs/" + kHashB + ".zst`"},
      {"decoded at the object limit",
       [](HistoryIndex& i) { i.objects[1].decoded_bytes = 536870912; }, "ok"},
      {"decoded past the object limit",
       [](HistoryIndex& i) { i.objects[1].decoded_bytes = 536870913; },
       "history archive limit exceeded: object `tiles/" + kHashA + ".zst` is too large"},
      {"encoded past the object limit",
       [](HistoryIndex& i) { i.objects[0].encoded_bytes = 536870913; },
       "history archive limit exceeded: object `blobs/" + kHashB + ".zst` is too large"},
  };
  for (const auto& c : cases) {
    auto index = small_index();
    c.change(index);
    EXPECT_EQ(outcome(index), c.expected) << c.what;
  }
}

TEST(Validate, LayerTargetLimit) {
  auto index = small_index();
  index.states[0].layers.selected.resize(65536);
  for (std::uint64_t k = 0; k < 65536; ++k) index.states[0].layers.selected[k] = k;
  EXPECT_EQ(outcome(index), "ok");
  index.states[0].layers.selected.push_back(1);
  EXPECT_EQ(outcome(index), "history archive limit exceeded: state 0 has too many layer targets");
}

TEST(Validate, CountLimits) {
  HistoryIndex index;
  for (std::uint64_t id = 0; id < 256; ++id) index.states.push_back(entry(id));
  EXPECT_EQ(outcome(index), "ok");
  index.states.push_back(entry(256));
  EXPECT_EQ(outcome(index), "history archive limit exceeded: 257 states (maximum 256)");

  index.states.resize(1);
  for (std::uint64_t n = 0; n < 60000; ++n) index.objects.push_back({tile_path(n), 1, 1});
  EXPECT_EQ(outcome(index), "ok");
  index.objects.push_back({tile_path(60000), 1, 1});
  EXPECT_EQ(outcome(index), "history archive limit exceeded: 60001 objects (maximum 60000)");

  // With limits that allow them, 65,533 states and objects together pass.
  ArchiveLimits wide;
  wide.max_objects = 100000;
  index.objects.resize(65532);
  for (std::uint64_t n = 60001; n < 65532; ++n) index.objects[n] = {tile_path(n), 1, 1};
  EXPECT_EQ(outcome(index, wide), "ok");
  index.objects.push_back({tile_path(65532), 1, 1});
  EXPECT_EQ(outcome(index, wide), "history archive limit exceeded: more than 65,535 ZIP entries");
}

TEST(Validate, SizeSums) {
  HistoryIndex index;
  index.states = {entry(1)};
  // Four objects of 512 MiB fill the 2 GiB budget exactly.
  for (std::uint64_t n = 0; n < 4; ++n) index.objects.push_back({tile_path(n), 536870912, 1});
  EXPECT_EQ(outcome(index), "ok");
  index.objects.push_back({tile_path(4), 1, 1});
  EXPECT_EQ(outcome(index),
            "history archive limit exceeded: total object size exceeds archive budget");

  ArchiveLimits unbounded;
  unbounded.max_object_bytes = UINT64_MAX;
  unbounded.max_archive_bytes = UINT64_MAX;
  unbounded.max_decoded_bytes = UINT64_MAX;
  index.objects = {{tile_path(0), UINT64_MAX, 1}, {tile_path(1), 1, 1}};
  EXPECT_EQ(outcome(index, unbounded), "history archive limit exceeded: encoded size overflow");
  index.objects = {{tile_path(0), 1, UINT64_MAX}, {tile_path(1), 1, 1}};
  EXPECT_EQ(outcome(index, unbounded), "history archive limit exceeded: decoded size overflow");
  index.objects = {{tile_path(0), 1, UINT64_MAX - 1}, {tile_path(1), 1, 1}};
  EXPECT_EQ(outcome(index, unbounded), "ok");
  ArchiveLimits decoded_budget;
  decoded_budget.max_decoded_bytes = 10;
  index.objects = {{tile_path(0), 1, 5}, {tile_path(1), 1, 6}};
  EXPECT_EQ(outcome(index, decoded_budget),
            "history archive limit exceeded: total object size exceeds archive budget");
}

TEST(IndexJson, CompactTextInFieldOrder) {
  HistoryIndex index;
  index.states = {{.id = 3,
                   .label = "Fill",
                   .layers = {.active = std::nullopt, .selected = {5}},
                   .manifest = "history/states/3.json",
                   .manifest_blake3 = kHashA}};
  index.objects = {{.path = "tiles/" + kHashB + ".zst", .encoded_bytes = 1, .decoded_bytes = 2}};
  EXPECT_EQ(index_text(index),
            R"({"version":1,"capability":"zelvo.zovov.editable-history","cursor":0,)"
            R"("retained_start":false,"states":[{"id":3,"label":"Fill","layers":)"
            R"({"active":null,"selected":[5]},"manifest":"history/states/3.json",)"
            R"("manifest_blake3":")" +
                kHashA + R"("}],"objects":[{"path":"tiles/)" + kHashB +
                R"(.zst","encoded_bytes":1,"decoded_bytes":2}]})");
}

TEST(IndexJson, RoundTripAndForms) {
  const auto index = small_index();
  EXPECT_EQ(read_index(index_text(index)).value(), index);

  // Members in any order, unknown keys skipped, "active" absent reads as
  // null, the array form of every record.
  const auto read =
      read_index(R"({"objects":[],"extra":{"a":[1]},"states":[[9,"L",{"selected":[]},)"
                 R"("history/states/9.json",")" +
                 kHashA + R"("]],"retained_start":true,"cursor":0,"capability":"c","version":1})");
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->capability, "c");
  ASSERT_EQ(read->states.size(), 1u);
  EXPECT_EQ(read->states[0].id, 9u);
  EXPECT_EQ(read->states[0].layers.active, std::nullopt);
  EXPECT_TRUE(read->retained_start);
  EXPECT_EQ(read_index("[1,\"c\",0,false,[],[]]").value().capability, "c");
}

TEST(IndexJson, ReadErrors) {
  // Every case but the first completes this index.
  const std::string head = R"({"capability":"c","retained_start":true,"states":[])";
  struct Case {
    std::string tail;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"(,"version":1,"cursor":0})", "missing field `objects`"},
      {R"(,"version":1,"cursor":0,"version":1,"objects":[]})", "duplicate field `version`"},
      {R"(,"version":1,"cursor":0,"objects":[)"
       R"({"path":"p","path":"q","encoded_bytes":1,"decoded_bytes":1}]})",
       "duplicate field `path`"},
      {R"(,"version":4294967296,"cursor":0,"objects":[]})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"(,"version":1,"cursor":-1,"objects":[]})", "invalid value: integer `-1`, expected u64"},
      {R"(,"version":1,"cursor":0,"objects":[],"x":[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]})",
       "JSON nested deeper than 16 levels"},
  };
  for (const auto& c : cases) {
    const auto read = read_index(head + c.tail);
    ASSERT_FALSE(read.has_value()) << c.tail;
    EXPECT_EQ(read.error(), c.expected) << c.tail;
  }
  EXPECT_NE(read_index("{} x").error().find("parse error"), std::string::npos);
}

}  // namespace
}  // namespace zelvo_zovov_history::archive
