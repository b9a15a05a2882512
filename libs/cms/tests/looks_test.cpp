#include <gtest/gtest.h>

#include <string>

#include "libs/cms/lutfile.hpp"

namespace marblewick_cms::lutfile {
namespace {

struct Rgb {
  float r, g, b;
};

// The table entry at grid indices (ri, gi, bi) of a 33-point look.
Rgb entry(const LutFile& lut, int ri, int gi, int bi) {
  const float* p = lut.table.data() + 3 * (ri + 33 * (gi + 33 * bi));
  return {p[0], p[1], p[2]};
}

TEST(BuiltinLooks, IdsAndNames) {
  const std::pair<const char*, const char*> expected[] = {
      {"warm", "Warm Filter"},          {"cool", "Cool Filter"},
      {"tealOrange", "Teal & Orange"},  {"bleachBypass", "Bleach Bypass"},
      {"fadedFilm", "Faded Film"},      {"dayForNight", "Day for Night"},
      {"monoContrast", "Mono High Contrast"}, {"crossProcess", "Cross Process"},
  };
  ASSERT_EQ(BUILTIN_LOOKS.size(), 8u);
  for (std::size_t k = 0; k < 8; ++k) {
    EXPECT_EQ(BUILTIN_LOOKS[k].id, expected[k].first);
    EXPECT_EQ(BUILTIN_LOOKS[k].name, expected[k].second);
  }
  for (const char* unknown : {"Warm", " warm", "warm ", "Warm Filter", "", "teal"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(builtin(unknown), std::nullopt);
  }
}

TEST(BuiltinLooks, EveryLookIsAValidTableInRange) {
  for (const auto& look : BUILTIN_LOOKS) {
    SCOPED_TRACE(look.id);
    auto lut = builtin(look.id);
    ASSERT_TRUE(lut);
    EXPECT_EQ(lut->title, look.name);
    EXPECT_EQ(lut->size, 33u);
    EXPECT_EQ(lut->table.size(), 107811u);
    EXPECT_EQ(lut->domain_min, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(lut->domain_max, (std::array<float, 3>{1, 1, 1}));
    for (float v : lut->table) {
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
    }
    EXPECT_TRUE(LutFile::check(*lut));
  }
}

TEST(BuiltinLooks, WorkedValues) {
  struct Case {
    const char* id;
    int ri, gi, bi;
    Rgb out;
  };
  const Case cases[] = {
      {"crossProcess", 0, 0, 0, {0, 0, 0.15f}},
      {"tealOrange", 32, 32, 32, {1, 0.9205f, 0.8325f}},
      {"tealOrange", 0, 0, 0, {0, 0, 0}},
      {"warm", 0, 0, 0, {0.08f, 0.02f, 0}},
      {"warm", 32, 32, 32, {1, 0.99f, 0.85f}},
      // Second entry (1/32, 0, 0), 34th (0, 1/32, 0).
      {"warm", 1, 0, 0, {0.92f / 32 + 0.08f, 0.02f, 0}},
      {"warm", 0, 1, 0, {0.08f, 0.97f / 32 + 0.02f, 0}},
      {"cool", 0, 0, 0, {0, 0.01f, 0.1f}},
      {"cool", 32, 32, 32, {0.86f, 0.98f, 1}},
      {"dayForNight", 32, 32, 32, {0.35f, 0.5f, 0.8f}},
      {"fadedFilm", 0, 0, 0, {0.1f, 0.0968f, 0.0904f}},
      {"fadedFilm", 32, 32, 32, {0.94f, 0.9032f, 0.8296f}},
      // Pure red: luma 0.299 drives the shared terms.
      {"dayForNight", 32, 0, 0, {0.35f * 0.299f, 0.45f * 0.299f, 0.65f * 0.299f}},
      {"crossProcess", 16, 16, 16, {0.525f, 0.52f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.ri << "," << c.gi << "," << c.bi);
    const Rgb got = entry(*builtin(c.id), c.ri, c.gi, c.bi);
    EXPECT_NEAR(got.r, c.out.r, 1e-6);
    EXPECT_NEAR(got.g, c.out.g, 1e-6);
    EXPECT_NEAR(got.b, c.out.b, 1e-6);
  }
  // The first entry is black and the last is white.
  auto warm = *builtin("warm");
  EXPECT_NEAR(warm.table[0], 0.08f, 1e-6);
  EXPECT_NEAR(warm.table[107810], 0.85f, 1e-6);
}

TEST(BuiltinLooks, GreyFixedPointsAndMonoOutput) {
  for (const char* id : {"bleachBypass", "monoContrast"}) {
    SCOPED_TRACE(id);
    auto lut = *builtin(id);
    for (int i : {0, 16, 32}) {
      const Rgb got = entry(lut, i, i, i);
      const float v = static_cast<float>(i) * 0.03125f;
      EXPECT_EQ(got.r, v);
      EXPECT_EQ(got.g, v);
      EXPECT_EQ(got.b, v);
    }
  }
  auto mono = *builtin("monoContrast");
  for (std::size_t p = 0; p < mono.table.size(); p += 3) {
    ASSERT_EQ(mono.table[p], mono.table[p + 1]);
    ASSERT_EQ(mono.table[p], mono.table[p + 2]);
  }
}

TEST(BuiltinLooks, WrittenAsCube) {
  auto lut = *builtin("tealOrange");
  const std::string text = write_cube(lut);
  EXPECT_TRUE(text.starts_with("TITLE \"Teal & Orange\"\nLUT_3D_SIZE 33\n0.000000 0.000000 0.000000\n"));
  EXPECT_EQ(text.find("DOMAIN"), std::string::npos);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 2u + 35937u);
  auto back = parse_cube(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->title, "Teal & Orange");
  EXPECT_EQ(back->size, 33u);
  for (std::size_t i = 0; i < lut.table.size(); ++i)
    ASSERT_NEAR(back->table[i], lut.table[i], 6e-7) << i;
}

}  // namespace
}  // namespace marblewick_cms::lutfile
