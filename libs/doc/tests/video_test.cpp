// Image stacks and video: the stack mode's names, video sources, the frame
// timeline's JSON forms, and how video data compare.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "libs/base/json/entry.hpp"
#include "libs/testing/json/json_checks.hpp"
#include "libs/doc/mode.hpp"
#include "libs/doc/video.hpp"

namespace marblewick_doc::video {
namespace {

namespace json = marblewick_base::json;
using marblewick_testing::json::compact;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_raster::Surface;
using mode::StackMode;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

}  // namespace

// Failure messages show the record, not its bytes.
void PrintTo(const Timeline& t, std::ostream* os) {
  *os << "Timeline{" << t.fps << ", " << t.duration << ", " << t.current << ", " << t.work_start
      << ", " << t.work_end << "}";
}
void PrintTo(const VideoSource& s, std::ostream* os) {
  if (const auto* file = std::get_if<FileSource>(&s)) {
    *os << "File{" << file->path << "}";
  } else {
    *os << "Blank";
  }
}

namespace {

// Compares a read against a record or an exact error text, printing either.
template <typename T>
void expect_read(const std::expected<T, std::string>& got, const std::expected<T, std::string>& want) {
  if (!want) {
    EXPECT_EQ(got.has_value() ? std::string("(a record)") : got.error(), want.error());
  } else {
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, *want);
  }
}

// ---- StackMode ----

TEST(Video, StackModeNamesInValueOrder) {
  const char* const names[] = {"Entropy",  "Kurtosis", "Maximum",           "Mean",
                               "Median",   "Minimum",  "Range",             "Skewness",
                               "StandardDeviation",    "Summation",         "Variance"};
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(names[i]);
    const auto m = static_cast<StackMode>(i);
    const std::string quoted = std::string("\"") + names[i] + "\"";
    EXPECT_EQ(compact(m), quoted);
    EXPECT_EQ(json::to_value(m), nlohmann::json(names[i]));
    EXPECT_EQ(read<StackMode>(quoted), m);
  }
  EXPECT_EQ(static_cast<int>(StackMode::Mean), 3);
  EXPECT_EQ(static_cast<int>(StackMode::Variance), 10);
}

TEST(Video, StackModeReading) {
  const std::string expected_names =
      "expected one of `Entropy`, `Kurtosis`, `Maximum`, `Mean`, `Median`, `Minimum`, `Range`, "
      "`Skewness`, `StandardDeviation`, `Summation`, `Variance`";
  struct Case {
    const char* text;
    std::expected<StackMode, std::string> want;
  };
  const Case cases[] = {
      {R"("Mean")", StackMode::Mean},
      {R"({"Median": null})", StackMode::Median},
      {R"("mean")", std::unexpected("unknown variant `mean`, " + expected_names)},
      {R"("StandardDeviation ")",
       std::unexpected("unknown variant `StandardDeviation `, " + expected_names)},
      {R"({"Mean": 1})", std::unexpected("invalid type: integer `1`, expected unit")},
      {R"({"Mean": null, "Range": null})",
       std::unexpected("invalid value: map, expected map with a single key")},
      {R"(3)", std::unexpected("invalid type: integer `3`, expected string or map")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expect_read(read<StackMode>(c.text), c.want);
  }
}

// ---- VideoSource ----

TEST(Video, SourceGoldenTexts) {
  EXPECT_EQ(compact(VideoSource{BlankSource{}}), R"("Blank")");
  EXPECT_EQ(compact(VideoSource{FileSource{"/clips/take 2.mov"}}),
            R"({"File":{"path":"/clips/take 2.mov"}})");
  EXPECT_EQ(pretty(VideoSource{FileSource{"a\"b"}}),
            "{\n  \"File\": {\n    \"path\": \"a\\\"b\"\n  }\n}");
  EXPECT_EQ(json::to_value(VideoSource{FileSource{"x"}}), nlohmann::json::parse(R"({"File":{"path":"x"}})"));
  EXPECT_EQ(json::to_value(VideoSource{BlankSource{}}), nlohmann::json("Blank"));
  // No numbers to check.
  int visited = 0;
  EXPECT_EQ(json::walk_numbers(VideoSource{FileSource{"x"}},
                               [&](std::string_view, const json::Number&) -> std::optional<std::string> {
                                 ++visited;
                                 return std::nullopt;
                               }),
            std::nullopt);
  EXPECT_EQ(visited, 0);
}

TEST(Video, SourceReading) {
  struct Case {
    const char* text;
    std::expected<VideoSource, std::string> want;
  };
  const Case cases[] = {
      {R"("Blank")", BlankSource{}},
      {R"({"Blank": null})", BlankSource{}},
      {R"({"File": {"path": "/v/a.mp4"}})", FileSource{"/v/a.mp4"}},
      {R"({"File": {"fps": 3, "path": ""}})", FileSource{""}},  // other keys skipped
      {R"({"File": {"path": "a", "path": "b"}})", FileSource{"b"}},  // the later key wins
      {R"({"File": {}})", std::unexpected("missing field `path`")},
      {R"({"File": {"path": 3}})", std::unexpected("invalid type: integer `3`, expected a string")},
      {R"({"File": {"path": null}})", std::unexpected("invalid type: null, expected a string")},
      {R"("File")", std::unexpected("invalid type: unit variant, expected struct variant")},
      {R"({"File": "a.mp4"})",
       std::unexpected("invalid type: string \"a.mp4\", expected struct variant")},
      {R"({"Blank": 0})", std::unexpected("invalid type: integer `0`, expected unit")},
      {R"({"Blank": null, "File": {"path": "a"}})",
       std::unexpected("invalid value: map, expected map with a single key")},
      {R"({})", std::unexpected("invalid value: map, expected map with a single key")},
      {R"("blank")", std::unexpected("unknown variant `blank`, expected `Blank` or `File`")},
      {R"(["Blank"])", std::unexpected("invalid type: sequence, expected string or map")},
      {R"(null)", std::unexpected("invalid type: null, expected string or map")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expect_read(read<VideoSource>(c.text), c.want);
  }
}

// ---- Timeline ----

TEST(Video, TimelineWithoutWorkStartReadsAsZeroAndWritesAllKeys) {
  const auto t = read<Timeline>(R"({"fps": 24, "duration": 48, "current": 0, "work_end": 48})");
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(*t, (Timeline{24.0f, 48, 0, 0, 48}));
  EXPECT_EQ(compact(*t), R"({"fps":24.0,"duration":48,"current":0,"work_start":0,"work_end":48})");
  EXPECT_EQ(pretty(*t),
            "{\n"
            "  \"fps\": 24.0,\n"
            "  \"duration\": 48,\n"
            "  \"current\": 0,\n"
            "  \"work_start\": 0,\n"
            "  \"work_end\": 48\n"
            "}");
}

TEST(Video, TimelineValueTree) {
  // Keys in byte order, the 32-bit rate widened to 64 bits, a non-finite rate as null.
  const Timeline t{0.1f, 300, 12, 5, 250};
  const nlohmann::json v = json::to_value(t);
  EXPECT_EQ(v.dump(),
            R"({"current":12,"duration":300,"fps":0.10000000149011612,"work_end":250,"work_start":5})");
  EXPECT_TRUE(v["fps"].is_number_float());
  EXPECT_TRUE(v["duration"].is_number_unsigned());
  EXPECT_TRUE(json::to_value(Timeline{kNaN, 1, 0, 0, 1})["fps"].is_null());
  EXPECT_EQ(compact(Timeline{kInf, 1, 0, 0, 1}),
            R"({"fps":null,"duration":1,"current":0,"work_start":0,"work_end":1})");
  EXPECT_EQ(compact(Timeline{29.97f, kU64Max, 0, 0, kU64Max}),
            R"({"fps":29.97,"duration":18446744073709551615,"current":0,"work_start":0,)"
            R"("work_end":18446744073709551615})");
}

TEST(Video, TimelineReading) {
  struct Case {
    const char* text;
    std::expected<Timeline, std::string> want;
  };
  const Case cases[] = {
      // Any key order; unknown keys skipped; a repeated key keeps its later value.
      {R"({"work_end": 9, "extra": [1], "current": 2, "work_start": 1, "duration": 10, "fps": 12.5})",
       Timeline{12.5f, 10, 2, 1, 9}},
      {R"({"fps": 1, "fps": 30, "duration": 1, "current": 0, "work_end": 1})", Timeline{30.0f, 1, 0, 0, 1}},
      {R"({"fps": 23.976, "duration": 18446744073709551615, "current": 0, "work_end": 0})",
       Timeline{23.976f, kU64Max, 0, 0, 0}},
      {R"({"fps": -5, "duration": 0, "current": 0, "work_end": 0})", Timeline{-5.0f, 0, 0, 0, 0}},
      // Beyond the 32-bit range: an infinity, which the finite check then refuses.
      {R"({"fps": 1e39, "duration": 0, "current": 0, "work_end": 0})", Timeline{kInf, 0, 0, 0, 0}},
      // The array form: all five values in declaration order.
      {R"([25, 100, 3, 10, 90])", Timeline{25.0f, 100, 3, 10, 90}},
      // Missing keys: the first required one in field order.
      {R"({"fps": 24, "duration": 48, "current": 0})", std::unexpected("missing field `work_end`")},
      {R"({})", std::unexpected("missing field `fps`")},
      {R"({"fps": 24, "work_end": 48})", std::unexpected("missing field `duration`")},
      // A bad value is reported before an absent key.
      {R"({"duration": -1})", std::unexpected("invalid value: integer `-1`, expected u64")},
      {R"({"fps": 24, "duration": 48.0, "current": 0, "work_end": 48})",
       std::unexpected("invalid type: floating point `48.0`, expected u64")},
      {R"({"fps": 24, "duration": 48, "current": 0.5, "work_end": 48})",
       std::unexpected("invalid type: floating point `0.5`, expected u64")},
      {R"({"fps": 24, "duration": 48, "current": 0, "work_end": 18446744073709551616})",
       std::unexpected("invalid type: floating point `18446744073709552000.0`, expected u64")},
      {R"({"fps": "24", "duration": 48, "current": 0, "work_end": 48})",
       std::unexpected("invalid type: string \"24\", expected f32")},
      {R"({"fps": null, "duration": 48, "current": 0, "work_end": 48})",
       std::unexpected("invalid type: null, expected f32")},
      {R"({"fps": 24, "duration": 48, "current": 0, "work_start": null, "work_end": 48})",
       std::unexpected("invalid type: null, expected u64")},
      // Not an object or array.
      {R"("24fps")", std::unexpected("invalid type: string \"24fps\", expected struct Timeline")},
      {R"(null)", std::unexpected("invalid type: null, expected struct Timeline")},
      {R"(24)", std::unexpected("invalid type: integer `24`, expected struct Timeline")},
      // Short and long arrays.
      // The length named is the position of the first missing required value:
      // a missing work_start takes its default, so three values stop at work_end.
      {R"([25, 100])", std::unexpected("invalid length 2, expected struct Timeline with 5 elements")},
      {R"([25, 100, 3])", std::unexpected("invalid length 4, expected struct Timeline with 5 elements")},
      {R"([25, 100, 3, 10])", std::unexpected("invalid length 4, expected struct Timeline with 5 elements")},
      {R"([])", std::unexpected("invalid length 0, expected struct Timeline with 5 elements")},
      {R"([25, 100, 3, 10, 90, 1])", std::unexpected("invalid length 6, expected fewer elements in array")},
      {R"([25, -1, 3, 10, 90])", std::unexpected("invalid value: integer `-1`, expected u64")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expect_read(read<Timeline>(c.text), c.want);
  }
}

TEST(Video, TimelineNumbersWalkInWrittenOrder) {
  std::vector<std::string> paths;
  std::vector<std::size_t> kinds;
  const auto collect = [&](std::string_view path, const json::Number& n) -> std::optional<std::string> {
    paths.emplace_back(path);
    kinds.push_back(n.index());
    return std::nullopt;
  };
  const auto stopped = json::walk_numbers(Timeline{kNaN, 4, 3, 2, 1}, collect);
  EXPECT_EQ(stopped, std::nullopt);
  EXPECT_EQ(paths, (std::vector<std::string>{"fps", "duration", "current", "work_start", "work_end"}));
  EXPECT_EQ(kinds, (std::vector<std::size_t>{0, 3, 3, 3, 3}));  // a float, then unsigned integers

  // A non-finite rate stops the check at "fps".
  const auto finite = [](std::string_view path, const json::Number& n) -> std::optional<std::string> {
    if (const float* f = std::get_if<float>(&n); f && !std::isfinite(*f)) return std::string(path);
    return std::nullopt;
  };
  EXPECT_EQ(json::walk_numbers(Timeline{kInf, 1, 0, 0, 1}, finite), "fps");
  EXPECT_EQ(json::walk_numbers(Timeline{24.0f, 1, 0, 0, 1}, finite), std::nullopt);
}

TEST(Video, RoundTripsThroughBothWriters) {
  std::mt19937_64 rng(0x5eed);
  std::uniform_int_distribution<std::uint64_t> u64;
  for (int i = 0; i < 500; ++i) {
    // Any finite 32-bit rate, including subnormals and -0.0.
    float fps;
    do {
      fps = std::bit_cast<float>(static_cast<std::uint32_t>(u64(rng)));
    } while (!std::isfinite(fps));
    const Timeline t{fps, u64(rng), u64(rng) >> (u64(rng) % 64), u64(rng) % 1000, u64(rng)};
    const std::string text = compact(t);
    const auto from_text = read<Timeline>(text);
    ASSERT_TRUE(from_text.has_value()) << text << ": " << from_text.error();
    EXPECT_EQ(*from_text, t) << text;
    EXPECT_EQ(std::signbit(from_text->fps), std::signbit(fps)) << text;
    const auto from_tree = json::read<Timeline>(json::to_value(t));
    ASSERT_TRUE(from_tree.has_value()) << text;
    EXPECT_EQ(*from_tree, t) << text;
    EXPECT_EQ(read<Timeline>(pretty(t)), t);

    std::string path(static_cast<std::size_t>(u64(rng) % 12), '\0');
    for (char& ch : path) ch = static_cast<char>(0x20 + u64(rng) % 0x5f);  // printable ASCII, quotes too
    const VideoSource source = (i % 3 == 0) ? VideoSource{BlankSource{}} : VideoSource{FileSource{path}};
    EXPECT_EQ(read<VideoSource>(compact(source)), source) << compact(source);
    EXPECT_EQ(json::read<VideoSource>(json::to_value(source)), source);
  }
  for (int i = 0; i < 11; ++i) {
    const auto m = static_cast<StackMode>(i);
    EXPECT_EQ(json::read<StackMode>(json::to_value(m)), m);
  }
}

// ---- VideoData equality ----

constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};

Surface frame(float red) {
  return Surface::with_default(kRgba8, std::vector<float>{red, 0.0f, 0.0f, 1.0f});
}

VideoData clip() {
  return VideoData{{frame(0.0f), frame(0.5f)}, std::nullopt, FileSource{"/v/a.mov"}, 25.0f, false};
}

TEST(Video, DataEqualityIgnoresPixels) {
  VideoData repainted = clip();
  repainted.frames = {frame(1.0f), frame(0.25f)};
  ASSERT_NE(repainted.frames[0], clip().frames[0]);  // the fixture's pixels do differ
  EXPECT_EQ(clip(), repainted);

  VideoData with_originals = clip();
  with_originals.original_frames = std::vector<Surface>{frame(0.1f), frame(0.2f)};
  VideoData other_originals = clip();
  other_originals.original_frames = std::vector<Surface>{frame(0.9f), frame(0.8f)};
  EXPECT_EQ(with_originals, other_originals);

  VideoData empty_originals = clip();
  empty_originals.original_frames = std::vector<Surface>{};
  VideoData also_empty = clip();
  also_empty.original_frames = std::vector<Surface>{};
  EXPECT_EQ(empty_originals, also_empty);
  EXPECT_EQ(VideoData{}, VideoData{});
}

TEST(Video, DataInequality) {
  struct Case {
    const char* name;
    void (*change)(VideoData&);
  };
  const Case cases[] = {
      {"one frame fewer", [](VideoData& v) { v.frames.pop_back(); }},
      {"original frames on one side only", [](VideoData& v) { v.original_frames = std::vector<Surface>{}; }},
      {"a different number of original frames",
       [](VideoData& v) { v.original_frames = std::vector<Surface>{frame(0.0f)}; }},
      {"a Blank source", [](VideoData& v) { v.source = BlankSource{}; }},
      {"a path differing in one byte", [](VideoData& v) { v.source = FileSource{"/v/A.mov"}; }},
      {"another rate", [](VideoData& v) { v.fps = 24.0f; }},
      {"altered frames shown", [](VideoData& v) { v.show_altered = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoData changed = clip();
    c.change(changed);
    EXPECT_NE(clip(), changed);
    EXPECT_NE(changed, clip());
  }

  // Where both have originals, only the counts must agree.
  VideoData a = clip();
  VideoData b = clip();
  a.original_frames = std::vector<Surface>{frame(0.0f)};
  b.original_frames = std::vector<Surface>{frame(0.0f), frame(0.0f)};
  EXPECT_NE(a, b);

  // Rates compare as numbers: a NaN rate never equals, not even itself; -0 equals 0.
  VideoData nan_rate = clip();
  nan_rate.fps = kNaN;
  EXPECT_NE(nan_rate, nan_rate);
  VideoData zero = clip();
  VideoData negative_zero = clip();
  zero.fps = 0.0f;
  negative_zero.fps = -0.0f;
  EXPECT_EQ(zero, negative_zero);
}

TEST(Video, DataCopiesShareFrameTiles) {
  VideoData original = clip();
  original.frames[0].tile_mut({0, 0});
  const VideoData copy = original;
  ASSERT_EQ(copy.frames[0].tiles().size(), 1u);
  EXPECT_EQ(&*copy.frames[0].tiles().begin()->second, &*original.frames[0].tiles().begin()->second);
}

}  // namespace
}  // namespace marblewick_doc::video
