#include "libs/raw/sensor/record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/raw/demosaic.hpp"
#include "libs/raw/par.hpp"

namespace marblewick_raw::sensor {
namespace {

using Phase = std::array<std::uint8_t, 4>;

TEST(RawCfa, BayerFromLetters) {
  auto cfa = Cfa::bayer("RGGB");
  ASSERT_TRUE(cfa);
  EXPECT_EQ(cfa->colors, (std::vector<std::uint8_t>{0, 1, 1, 2}));
  EXPECT_EQ(cfa->width, 2u);
  EXPECT_EQ(cfa->height, 2u);
  for (const char* bad : {"rggb", "RGGBR", "RGBX", ""}) EXPECT_FALSE(Cfa::bayer(bad)) << bad;
}

TEST(RawCfa, PhaseAndOrigin) {
  Cfa cfa = *Cfa::bayer("RGGB");
  EXPECT_EQ(cfa.phase(1, 0), (Phase{1, 0, 2, 1}));
  EXPECT_EQ(cfa.phase(1, 1), (Phase{2, 1, 1, 0}));
  cfa.origin_x = 1;
  EXPECT_EQ(cfa.color_at(0, 0), kGreen);
  EXPECT_EQ(cfa.color_at(1, 0), kRed);
  EXPECT_EQ(Cfa{}.phase(3, 4), (Phase{1, 1, 1, 1}));
  Cfa short_list{{0}, 2, 2, 0, 0};
  EXPECT_EQ(short_list.color_at(1, 1), kGreen);
  EXPECT_EQ(phase_label(Cfa::bayer("BGGR")->phase(0, 0)), "BGGR");
}

TEST(RawCfa, IsBayer) {
  Cfa wide{{0, 1, 0, 1, 1, 2, 1, 2}, 4, 2, 0, 0};
  EXPECT_TRUE(wide.is_bayer());
  Cfa shifted = *Cfa::bayer("RGGB");
  shifted.origin_x = 1;
  EXPECT_TRUE(shifted.is_bayer());
  EXPECT_FALSE((Cfa{{1, 1, 1, 1}, 2, 2, 0, 0}.is_bayer()));
  // A 6x6 pattern of the X-Trans kind.
  Cfa six{{1, 1, 0, 1, 1, 2, 1, 1, 2, 1, 1, 0, 2, 0, 1, 0, 2, 1,
           1, 1, 2, 1, 1, 0, 1, 1, 0, 1, 1, 2, 0, 2, 1, 2, 0, 1},
          6, 6, 0, 0};
  EXPECT_FALSE(six.is_bayer());
  Cfa seventeen;
  seventeen.width = 17;
  seventeen.height = 2;
  for (int i = 0; i < 34; ++i) seventeen.colors.push_back(i % 2 == 0 ? (i < 17 ? 0 : 1) : (i < 17 ? 1 : 2));
  EXPECT_FALSE(seventeen.is_bayer());
}

TEST(RawCfa, ValidForDevelopment) {
  EXPECT_TRUE(Cfa::bayer("RGGB")->is_valid_for(1));
  EXPECT_FALSE(Cfa::bayer("RGGB")->is_valid_for(3));
  EXPECT_FALSE((Cfa{{0, 1, 1, 3}, 2, 2, 0, 0}.is_valid_for(1)));
  EXPECT_FALSE((Cfa{{0, 1, 1}, 2, 2, 0, 0}.is_valid_for(1)));
  EXPECT_FALSE((Cfa{{}, 0, 0, 0, 0}.is_valid_for(1)));
}

TEST(RawBlackLevels, PatternAndDeltas) {
  const BlackLevels zero = BlackLevels::uniform(0);
  EXPECT_EQ(zero.repeat_rows, 1u);
  EXPECT_EQ(zero.repeat_cols, 1u);
  EXPECT_EQ(zero.at(17, 3, 0, 1, 0, 0), 0.0f);

  BlackLevels b{{10, 20, 30, 40}, {1, 2}, {100}, 2, 2};
  // Active area at (4, 2).
  EXPECT_EQ(b.at(4, 2, 0, 1, 4, 2), 10 + 1 + 100);
  EXPECT_EQ(b.at(5, 2, 0, 1, 4, 2), 20 + 2 + 100);
  EXPECT_EQ(b.at(4, 3, 0, 1, 4, 2), 30 + 1);
  EXPECT_EQ(b.at(7, 5, 0, 1, 4, 2), 40);
  // Before the origin counts as the origin.
  EXPECT_EQ(b.at(0, 0, 0, 1, 4, 2), 10 + 1 + 100);
  // An index past the pattern takes its first entry.
  EXPECT_EQ(b.at(5, 3, 1, 1, 4, 2), 10 + 2);
  BlackLevels zero_repeat{{5, 6}, {}, {}, 0, 0};
  EXPECT_EQ(zero_repeat.at(3, 3, 1, 2, 0, 0), 6);
}

TEST(RawFormatLabels, Names) {
  const std::vector<std::string> want = {"DNG", "CR2", "CR3", "NEF", "ARW",
                                         "PEF", "ORF", "RW2", "RAF", "TIFF/EP raw"};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(label(static_cast<RawFormat>(i)), want[i]);
  }
}

TEST(RawDemosaic, Identifiers) {
  using demosaic::Demosaic;
  EXPECT_EQ(demosaic::from_id("AHD"), Demosaic::Ahd);
  EXPECT_EQ(demosaic::from_id("Best"), Demosaic::Ahd);
  EXPECT_EQ(demosaic::from_id("Malvar"), Demosaic::MalvarHeCutler);
  EXPECT_EQ(demosaic::from_id("fast"), Demosaic::Bilinear);
  EXPECT_FALSE(demosaic::from_id("ahd "));
  EXPECT_FALSE(demosaic::from_id(""));
  for (Demosaic m : {Demosaic::Bilinear, Demosaic::MalvarHeCutler, Demosaic::Ahd}) {
    EXPECT_EQ(demosaic::from_id(demosaic::id(m)), m);
  }
  EXPECT_EQ(static_cast<int>(Demosaic::Ahd), 2);
}

TEST(RawPattern, CutAtAPosition) {
  const Cfa cfa = *Cfa::bayer("RGGB");
  const auto p = demosaic::Pattern::of(cfa, 1, 1);
  EXPECT_EQ(p.cells, (std::vector<std::uint8_t>{2, 1, 1, 0}));
  const auto green = demosaic::Pattern::of(Cfa{}, 0, 0);
  EXPECT_EQ(green.width, 1u);
  EXPECT_EQ(green.cells, (std::vector<std::uint8_t>{1}));
  Cfa high{{0, 5, 5, 2}, 2, 2, 0, 0};
  EXPECT_EQ(demosaic::Pattern::of(high, 0, 0).cells, (std::vector<std::uint8_t>{0, 2, 2, 2}));
}

TEST(RawPar, RowsPerChunk) {
  EXPECT_EQ(par::rows_per_chunk(300), 218u);
  EXPECT_EQ(par::rows_per_chunk(100), 256u);
  EXPECT_EQ(par::rows_per_chunk(70000), 1u);
  EXPECT_EQ(par::rows_per_chunk(65536), 1u);
}

TEST(RawPar, LimitedGroups) {
  EXPECT_EQ(par::group_length(10, 3, 8), 4u);
  EXPECT_EQ(par::group_length(10, 8, 8), 1u);
  EXPECT_EQ(par::group_length(10, 20, 8), 1u);
  std::vector<int> data(95);
  std::vector<std::size_t> index_of(10, 99);
  par::chunks_mut_limited(std::span<int>(data), 10, 3, [&](std::size_t k, std::span<int> chunk) {
    index_of[k] = k;
    for (int& v : chunk) v = static_cast<int>(k);
  });
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(index_of[k], k);
  EXPECT_EQ(data[94], 9);
  EXPECT_EQ(data[89], 8);
}

TEST(RawPar, ChunksAndMap) {
  std::vector<int> data(7);
  std::vector<std::size_t> sizes(4);
  par::chunks_mut(std::span<int>(data), 2, [&](std::size_t k, std::span<int> chunk) {
    sizes[k] = chunk.size();
    for (int& v : chunk) v = static_cast<int>(k);
  });
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 2, 1}));
  EXPECT_EQ(data, (std::vector<int>{0, 0, 1, 1, 2, 2, 3}));
  std::vector<int> one(3);
  par::chunks_mut(std::span<int>(one), 0, [&](std::size_t k, std::span<int> chunk) { chunk[0] = static_cast<int>(k); });
  EXPECT_EQ(one, (std::vector<int>{0, 1, 2}));
  const auto squares = par::map(100, [](std::size_t i) { return i * i; });
  ASSERT_EQ(squares.size(), 100u);
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(squares[i], i * i);
}

}  // namespace
}  // namespace marblewick_raw::sensor
