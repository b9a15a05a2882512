// Blend-if ranges: list upkeep and the JSON form.

#include "libs/doc/blend_if.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "libs/base/json/entry.hpp"
#include "libs/testing/json/json_checks.hpp"

namespace marblewick_doc::blend_if {
namespace {

namespace json = marblewick_base::json;

constexpr BlendRange kNeutral{};
constexpr BlendRange kSplit{{0, 40}, {200, 255}};
constexpr BlendRange kDark{{10, 10}, {128, 128}};
constexpr BlendIfEntry kNeutralEntry{kNeutral, kNeutral};
constexpr BlendIfEntry kOwn{kSplit, kNeutral};
constexpr BlendIfEntry kUnder{kNeutral, kDark};

using marblewick_testing::json::compact;
using marblewick_testing::json::read;

TEST(BlendIfRecord, NeutralIsTheDefaultRange) {
  EXPECT_EQ(kNeutral, (BlendRange{{0, 0}, {255, 255}}));
  EXPECT_NE(kNeutral, (BlendRange{{0, 0}, {255, 254}}));
}

TEST(BlendIfRecord, IsDefaultWhenEveryEntryIsNeutral) {
  struct Case {
    std::vector<BlendIfEntry> ranges;
    bool expected;
  };
  const Case cases[] = {
      {{}, true},
      {{kNeutralEntry}, true},
      {{kNeutralEntry, kNeutralEntry, kNeutralEntry}, true},
      {{kOwn}, false},
      {{kNeutralEntry, kUnder}, false},
      {{kUnder, kNeutralEntry}, false},  // as read from JSON: set() never leaves this
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlendIf{c.ranges}.is_default(), c.expected) << c.ranges.size();
  }
}

TEST(BlendIfRecord, SetPadsWritesAndTrimsNeutralTail) {
  const BlendIfEntry n = kNeutralEntry;
  struct Case {
    const char* name;
    std::vector<BlendIfEntry> before;
    std::size_t channel;
    BlendIfEntry entry;
    std::vector<BlendIfEntry> after;
  };
  const Case cases[] = {
      {"pads an empty list", {}, 3, kOwn, {n, n, n, kOwn}},
      {"writes the composite channel", {}, 0, kUnder, {kUnder}},
      {"neutral into an empty list stays empty", {}, 2, n, {}},
      {"replaces inside the list", {kOwn, kUnder}, 0, kUnder, {kUnder, kUnder}},
      {"neutral inside the list is kept", {kOwn, kUnder}, 0, n, {n, kUnder}},
      {"neutral at the end trims to the last non-neutral", {n, kOwn, n, kUnder}, 3, n, {n, kOwn}},
      {"neutral at the end can empty the list", {n, n, n, kUnder}, 3, n, {}},
      {"appends right after the end", {kOwn}, 1, kUnder, {kOwn, kUnder}},
      // A list read from JSON may end neutral; any set trims it.
      {"trims a tail it did not write", {kOwn, n, n}, 0, kUnder, {kUnder}},
  };
  for (const Case& c : cases) {
    BlendIf b{c.before};
    b.set(c.channel, c.entry);
    EXPECT_EQ(b.ranges, c.after) << c.name;
  }
}

TEST(BlendIfJson, GoldenTexts) {
  const BlendIf b{{kNeutralEntry, kOwn}};
  EXPECT_EQ(compact(b),
            R"({"ranges":[[{"black":[0,0],"white":[255,255]},{"black":[0,0],"white":[255,255]}],)"
            R"([{"black":[0,40],"white":[200,255]},{"black":[0,0],"white":[255,255]}]]})");
  EXPECT_EQ(json::to_text(BlendIf{}, json::Layout::Pretty), "{\n  \"ranges\": []\n}");
  EXPECT_EQ(json::to_text(kDark, json::Layout::Pretty),
            "{\n  \"black\": [\n    10,\n    10\n  ],\n  \"white\": [\n    128,\n    128\n  ]\n}");
  EXPECT_EQ(json::to_value(kSplit).dump(), R"({"black":[0,40],"white":[200,255]})");
  EXPECT_EQ(
      json::to_value(BlendIf{{kUnder}}).dump(),
      R"({"ranges":[[{"black":[0,0],"white":[255,255]},{"black":[10,10],"white":[128,128]}]]})");
}

TEST(BlendIfJson, ReadsBlendIf) {
  const std::string split = R"({"black":[0,40],"white":[200,255]})";
  const std::string neutral = R"({"black":[0,0],"white":[255,255]})";
  struct Case {
    std::string text;
    std::expected<BlendIf, std::string> expected;
  };
  const Case cases[] = {
      {R"({"ranges":[]})", BlendIf{}},
      {R"({"ranges":[],"other":1})", BlendIf{}},
      {R"({"ranges":[[)" + split + "," + neutral + "]]}", BlendIf{{kOwn}}},
      // Ranges in their array form; an entry list may end neutral.
      {R"({"ranges":[[[[0,40],[200,255]],[[0,0],[255,255]]],[)" + neutral + "," + neutral + "]]}",
       BlendIf{{kOwn, kNeutralEntry}}},
      {"[[]]", BlendIf{}},
      {"{}", std::unexpected("missing field `ranges`")},
      {R"({"ranges":null})", std::unexpected("invalid type: null, expected a sequence")},
      {R"({"ranges":[[)" + split + "]]}", std::unexpected("fewer elements in array")},
      {R"({"ranges":[[]]})", std::unexpected("fewer elements in array")},
      {R"({"ranges":[[)" + split + "," + split + "," + split + "]]}",
       std::unexpected("invalid length 3, expected fewer elements in array")},
      {R"({"ranges":[)" + split + "]}",
       std::unexpected("invalid type: map, expected an array of length 2")},
      // The first error in reading order wins: a bad range before a short entry.
      {R"({"ranges":[[{"black":[0,0]}]]})", std::unexpected("missing field `white`")},
      {R"({"ranges":[[)" + neutral + "," + neutral + "],[" + split + "],1]}",
       std::unexpected("fewer elements in array")},
      {"[]", std::unexpected("invalid length 0, expected struct BlendIf with 1 element")},
      {"[[],[]]", std::unexpected("invalid length 2, expected fewer elements in array")},
      {R"("ranges")", std::unexpected(R"(invalid type: string "ranges", expected struct BlendIf)")},
      {"null", std::unexpected("invalid type: null, expected struct BlendIf")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read<BlendIf>(c.text), c.expected) << c.text;
  }
}

TEST(BlendIfJson, ReadsBlendRange) {
  struct Case {
    std::string text;
    std::expected<BlendRange, std::string> expected;
  };
  const Case cases[] = {
      {R"({"white":[200,255],"black":[0,40]})", kSplit},
      {"[[0,40],[200,255]]", kSplit},
      {R"({"black":[0,0]})", std::unexpected("missing field `white`")},
      {R"({"white":[0,0]})", std::unexpected("missing field `black`")},
      {R"({"black":[0,256],"white":[255,255]})",
       std::unexpected("invalid value: integer `256`, expected u8")},
      {R"({"black":[-1,0],"white":[255,255]})",
       std::unexpected("invalid value: integer `-1`, expected u8")},
      {R"({"black":[0.5,0],"white":[255,255]})",
       std::unexpected("invalid type: floating point `0.5`, expected u8")},
      {R"({"black":[0],"white":[255,255]})",
       std::unexpected("invalid length 1, expected a tuple of size 2")},
      {R"({"black":[0,0,0],"white":[255,255]})",
       std::unexpected("invalid length 3, expected fewer elements in array")},
      {"[[0,0]]", std::unexpected("invalid length 1, expected struct BlendRange with 2 elements")},
      {"[[0,0],[1,1],[2,2]]",
       std::unexpected("invalid length 3, expected fewer elements in array")},
      {"7", std::unexpected("invalid type: integer `7`, expected struct BlendRange")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read<BlendRange>(c.text), c.expected) << c.text;
  }
}

TEST(BlendIfJson, WalkNamesEachLevelByItsPath) {
  const BlendIf b{{kNeutralEntry, kUnder}};
  std::vector<std::string> paths;
  const auto stop =
      json::walk_numbers(b, [&](std::string_view path, const json::Number&) -> std::optional<std::string> {
        paths.emplace_back(path);
        return std::nullopt;
      });
  EXPECT_EQ(stop, std::nullopt);
  ASSERT_EQ(paths.size(), 16u);
  EXPECT_EQ(paths[0], "ranges[0][0].black[0]");
  EXPECT_EQ(paths[15], "ranges[1][1].white[1]");
}

TEST(BlendIfJson, RandomRecordsRoundTripThroughBothWriters) {
  std::mt19937 rng(104);
  std::uniform_int_distribution<int> level(0, 255);
  std::uniform_int_distribution<int> count(0, 5);
  const auto range = [&] {
    return BlendRange{{std::uint8_t(level(rng)), std::uint8_t(level(rng))},
                      {std::uint8_t(level(rng)), std::uint8_t(level(rng))}};
  };
  for (int round = 0; round < 200; ++round) {
    BlendIf b;
    b.ranges.resize(count(rng));
    for (BlendIfEntry& entry : b.ranges) entry = {range(), range()};
    EXPECT_EQ(read<BlendIf>(compact(b)), b);
    EXPECT_EQ(json::read<BlendIf>(json::to_value(b)), b);
  }
}

}  // namespace
}  // namespace marblewick_doc::blend_if

namespace marblewick_doc::blend_if {
namespace {

// A record that holds blend-if ranges, as a layer record does.
struct Holder {
  BlendIf blend_if;
  bool operator==(const Holder&) const = default;
  static constexpr std::string_view json_name = "Holder";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{marblewick_base::json::required("blend_if", &Holder::blend_if)};
  }
};

TEST(BlendIfJson, NestedRangesReadWithTheListsOwnForm) {
  EXPECT_EQ(marblewick_testing::json::error_of<Holder>(R"({"blend_if":{"ranges":[[]]}})"),
            "fewer elements in array");
  EXPECT_EQ(marblewick_testing::json::error_of<Holder>(R"({"blend_if":[]})"),
            "invalid length 0, expected struct BlendIf with 1 element");
  Holder holder;
  holder.blend_if.set(1, kOwn);
  marblewick_testing::json::expect_round_trips(holder);
}

}  // namespace
}  // namespace marblewick_doc::blend_if

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::blend_if::Holder);
