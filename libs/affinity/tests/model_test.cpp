#include <gtest/gtest.h>

#include "libs/affinity/model/document.hpp"
#include "libs/affinity/model/reader.hpp"
#include "libs/affinity/tests/container_fixture.hpp"
#include "libs/affinity/tests/stream_fixture.hpp"

namespace marblewick_affinity::model {
namespace {

using stream::tag;

TEST(AffinityModel, ThenComposesFirstThenSecond) {
  const Affine translate{1, 0, 0, 1, 10, 0};
  const Affine scale{2, 0, 0, 2, 0, 0};
  EXPECT_EQ(Affine::then(translate, scale).apply({1, 1}), (Point{22, 2}));
  EXPECT_EQ(Affine::then(scale, translate).apply({1, 1}), (Point{12, 2}));
  EXPECT_EQ(Affine::then(Affine::identity(), translate), translate);
}

TEST(AffinityModel, TransformedPathKeepsClosedFlags) {
  Path p{{SubPath{{1, 2}, {Segment{{1, 1}, {2, 2}, {3, 3}}}, true}, SubPath{{0, 0}, {}, false}}};
  const Path t = Path::transformed(p, Affine{1, 0, 0, 1, 10, 20});
  EXPECT_EQ(t.subpaths[0].start, (Point{11, 22}));
  EXPECT_EQ(t.subpaths[0].segments[0].control2, (Point{12, 22}));
  EXPECT_EQ(t.subpaths[0].segments[0].end, (Point{13, 23}));
  EXPECT_TRUE(t.subpaths[0].closed);
  EXPECT_FALSE(t.subpaths[1].closed);
}

struct Fixture {
  testing::StreamWriter w;
  std::optional<stream::Stream> stream;
  testing::ContainerBuilder file;
  std::optional<container::Archive> archive;
  std::optional<Reader> reader;

  void parse() {
    auto s = stream::parse(w.end().bytes());
    ASSERT_TRUE(s) << s.error().message();
    stream.emplace(std::move(*s));
    auto a = container::Archive::open(file.bytes(), ReadLimits{});
    ASSERT_TRUE(a);
    archive.emplace(std::move(*a));
    reader.emplace(*stream, *archive, 1000);
  }
};

TEST(AffinityModel, WarningsAreCountedAndSortedByBytes) {
  Fixture f;
  f.parse();
  Reader& r = *f.reader;
  for (int i = 0; i < 3; ++i) r.warn("text layers");
  r.warn("curve layers");
  r.warn("Zebra");
  EXPECT_EQ(r.warnings(), (std::vector<std::string>{"Zebra", "curve layers", "text layers (3\u00D7)"}));
  EXPECT_EQ(r.warnings()[2], "text layers (3\xC3\x97)");
}

TEST(AffinityModel, LocalTransformFromXfrm) {
  Fixture f;
  auto six = [&](const char (&name)[5], std::uint64_t fifth_bits) {
    f.w.field(36 + 4, name);
    for (double v : {2.0, 0.0, 5.0, 0.0, 3.0}) {
      std::uint64_t bits;
      std::memcpy(&bits, &v, 8);
      f.w.n(bits, 8);
    }
    f.w.n(fifth_bits, 8);
  };
  // Objects 1 to 3 hold "Xfrm": six numbers, one NaN, five numbers.
  f.w.field(50, "good").n(1, 1).tag("Node").n(0, 2);
  six("Xfrm", 0x4010000000000000);  // f = 4
  f.w.end();
  f.w.field(50, "nan_").n(1, 1).tag("Node").n(0, 2);
  six("Xfrm", 0x7FF8000000000000);
  f.w.end();
  f.w.field(50, "five").n(1, 1).tag("Node").n(0, 2).field(34, "Xfrm");
  for (int i = 0; i < 5; ++i) f.w.n(0x3F800000, 4);
  f.w.end();
  f.parse();
  const auto& s = *f.stream;
  EXPECT_EQ(local_transform(s, *s.obj(0, "good")), (Affine{2, 0, 0, 3, 5, 4}));
  EXPECT_EQ(local_transform(s, *s.obj(0, "nan_")), Affine::identity());
  EXPECT_EQ(local_transform(s, *s.obj(0, "five")), Affine::identity());
  EXPECT_EQ(local_transform(s, 0), Affine::identity());
  EXPECT_EQ(local_transform(s, 99), Affine::identity());
}

TEST(AffinityModel, IntegersAreIntOrUIntBelow2To63) {
  const auto i = stream::Value::make_int(-4);
  const auto u = stream::Value::make_uint(7);
  const auto big = stream::Value::make_uint(std::uint64_t{1} << 63);
  const auto f = stream::Value::make_float(1);
  EXPECT_EQ(integer(&i), -4);
  EXPECT_EQ(integer(&u), 7);
  EXPECT_EQ(integer(&big), std::nullopt);
  EXPECT_EQ(integer(&f), std::nullopt);
  EXPECT_EQ(integer(nullptr), std::nullopt);
}

TEST(AffinityModel, ClassDescriptions) {
  const std::pair<const char*, const char*> cases[] = {
      {"PCrv", "curve"}, {"ShpN", "shape"}, {"ShRN", "shape"}, {"SNEN", "shape"}, {"SNRR", "shape"},
      {"Slic", "slice"}, {"SlcP", "slice"}, {"Rstr", "pixel"}, {"ImgN", "image"}, {"EmbN", "embedded document"},
      {"MPIN", "master page instance"}, {"3DLA", "3D"}, {"MRst", "mask"}, {"FRst", "fill"}, {"Comp", "compound"},
      {"CuRA", "adjustment"}, {"xxRA", "adjustment"}, {"xxAR", "unknown"}, {"Grup", "unknown"},
  };
  for (auto [name, text] : cases) {
    const char n[5] = {name[0], name[1], name[2], name[3], 0};
    EXPECT_EQ(describe(tag(n)), text) << name;
  }
}

TEST(AffinityModel, BlendCodes) {
  const std::tuple<std::uint16_t, std::uint16_t, std::optional<std::uint8_t>> cases[] = {
      {0, 0, 0},   {0, 9, 0},   {1, 0, 2},   {2, 1, 3},   {2, 0, 4},   {3, 0, 5},   {4, 0, 6},
      {6, 1, 7},   {5, 0, 8},   {6, 0, 9},   {7, 0, 10},  {8, 0, 11},  {9, 0, 12},  {10, 0, 13},
      {11, 0, 14}, {12, 0, 15}, {15, 1, 16}, {13, 0, 17}, {14, 0, 18}, {15, 0, 19}, {16, 0, 20},
      {17, 0, 21}, {18, 0, 22}, {19, 0, 23}, {20, 0, 24}, {21, 0, 25}, {25, 0, 29}, {26, 0, std::nullopt},
      {1, 1, std::nullopt}, {3, 2, std::nullopt},
  };
  for (auto [first, second, code] : cases) {
    EXPECT_EQ(blend_code({first, second}), code) << first << "," << second;
  }
}

}  // namespace
}  // namespace marblewick_affinity::model
