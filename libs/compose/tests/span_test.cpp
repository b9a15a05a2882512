#include "libs/compose/span.hpp"

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "libs/compose/psblend.hpp"

namespace marblewick_compose {
namespace {

using marblewick_color::blend::blend_mode_count;
using marblewick_color::blend::BlendMode;
using marblewick_color::blend::to_name;
using marblewick_geom::Rect;

bool same_bits(const Pixel& a, const Pixel& b) {
  for (int i = 0; i < 4; ++i) {
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
  }
  return true;
}

// The plain Normal step, one pixel, exactly as the rule is written.
Pixel plain_normal(const Pixel& d, const Pixel& s, float strength) {
  if (s[3] <= 0.0f) return d;
  const float a = s[3] * strength;
  if (a <= 0.0f) return d;
  const float g = (1.0f - a) * d[3];
  const float o = a + g;
  if (o <= 0.0f) return Pixel{0, 0, 0, 0};
  return Pixel{(s[0] * a + d[0] * g) / o, (s[1] * a + d[1] * g) / o, (s[2] * a + d[2] * g) / o,
               o};
}

std::vector<Pixel> random_pixels(std::mt19937& rng, std::size_t n) {
  // Edges (0, 1, negatives, values above 1) mixed with random values.
  const float picks[] = {0.0f, 1.0f, -0.25f, 0.5f, 1.5f, -0.0f};
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> which(0, 9);
  auto value = [&] {
    const int w = which(rng);
    return w < 6 ? picks[w] : unit(rng);
  };
  std::vector<Pixel> out(n);
  for (Pixel& p : out) p = Pixel{value(), value(), value(), value()};
  return out;
}

TEST(Span, DissolveNoiseConstants) {
  EXPECT_EQ(dissolve_noise(0, 0), 21241.0f / 65536.0f);
  EXPECT_EQ(dissolve_noise(0, 0), 0.3241119384765625f);
  EXPECT_EQ(dissolve_noise(1, 0), 36135.0f / 65536.0f);
  EXPECT_EQ(dissolve_noise(0, 1), 913.0f / 65536.0f);
  // Negative positions hash their two's-complement bits.
  for (const std::int32_t x : {-1, -256, INT32_MIN, INT32_MAX}) {
    const float n = dissolve_noise(x, -7);
    EXPECT_GE(n, 0.0f);
    EXPECT_LE(n, 65535.0f / 65536.0f);
  }
}

TEST(Span, PlainNormalEqualsItsScalarStepForEveryLength) {
  std::mt19937 rng(7);
  for (std::size_t n = 0; n <= 17; ++n) {
    for (const float strength : {1.0f, 0.5f, 0.0f, -1.0f, 1.25f}) {
      const auto src = random_pixels(rng, n);
      auto dst = random_pixels(rng, n);
      std::vector<Pixel> want(n);
      for (std::size_t i = 0; i < n; ++i) want[i] = plain_normal(dst[i], src[i], strength);
      blend_span_g(dst, src, 3, 4, strength, 1.0f, BlendMode::Normal);
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_TRUE(same_bits(dst[i], want[i])) << "length " << n << " pixel " << i;
      }
    }
  }
}

TEST(Span, OnlyTheShorterLengthIsBlended) {
  const std::vector<Pixel> src(5, Pixel{1, 0, 0, 1});
  for (const BlendMode mode : {BlendMode::Normal, BlendMode::Multiply, BlendMode::Dissolve}) {
    std::vector<Pixel> dst(8, Pixel{0, 0, 1, 1});
    blend_span_g(dst, src, 0, 0, 1.0f, 1.0f, mode);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NE(dst[i], (Pixel{0, 0, 1, 1})) << to_name(mode);
    for (std::size_t i = 5; i < 8; ++i) EXPECT_EQ(dst[i], (Pixel{0, 0, 1, 1})) << to_name(mode);
    std::vector<Pixel> shorter(3, Pixel{0, 0, 1, 1});
    blend_span_g(shorter, src, 0, 0, 1.0f, 1.0f, mode);
    EXPECT_EQ(shorter.size(), 3u);
  }
}

TEST(Span, StrengthZeroOrTransparentSourceChangesNothingInAnyMode) {
  std::mt19937 rng(11);
  const auto src = random_pixels(rng, 12);
  const auto backdrop = random_pixels(rng, 12);
  for (std::size_t m = 0; m < blend_mode_count; ++m) {
    const auto mode = static_cast<BlendMode>(m);
    for (const float gamma : {1.0f, 1.45f}) {
      auto dst = backdrop;
      blend_span_g(dst, src, 0, 0, 0.0f, gamma, mode);
      for (std::size_t i = 0; i < dst.size(); ++i) {
        EXPECT_TRUE(same_bits(dst[i], backdrop[i])) << to_name(mode);
      }
      std::vector<Pixel> clear(12, Pixel{0.3f, 0.6f, 0.9f, 0.0f});
      dst = backdrop;
      blend_span_g(dst, clear, 0, 0, 1.0f, gamma, mode);
      for (std::size_t i = 0; i < dst.size(); ++i) {
        EXPECT_TRUE(same_bits(dst[i], backdrop[i])) << to_name(mode);
      }
    }
  }
}

TEST(Span, NormalCopiesTheSourceOverTransparency) {
  const std::vector<Pixel> src = {Pixel{0.3f, 0.7f, 0.1f, 0.6f}, Pixel{0.9f, 0.8f, 0.7f, 0.0f}};
  std::vector<Pixel> dst(2, Pixel{0, 0, 0, 0});
  blend_span_g(dst, src, 0, 0, 1.0f, 1.0f, BlendMode::Normal);
  EXPECT_EQ(dst[0], src[0]);
  EXPECT_EQ(dst[1], (Pixel{0, 0, 0, 0}));
}

TEST(Span, TextGammaDoesNotTakeThePlainPath) {
  const std::vector<Pixel> src(1, Pixel{1.0f, 0.0f, 0.5f, 0.5f});
  std::vector<Pixel> plain(1, Pixel{0.0f, 1.0f, 0.5f, 1.0f});
  std::vector<Pixel> text = plain;
  blend_span_g(plain, src, 0, 0, 1.0f, 1.0f, BlendMode::Normal);
  blend_span_g(text, src, 0, 0, 1.0f, 1.45f, BlendMode::Normal);
  EXPECT_NE(plain[0], text[0]);
  EXPECT_EQ(text[0], psblend::composite_gamma(BlendMode::Normal, Pixel{0.0f, 1.0f, 0.5f, 1.0f},
                                              src[0], 1.0f, 1.45f));
}

TEST(Span, LabDocumentsMixNormalThroughTheGeneralFormula) {
  const std::vector<Pixel> src(9, Pixel{0.9f, 0.1f, 0.6f, 0.5f});
  std::vector<Pixel> dst(9, Pixel{0.1f, 0.8f, 0.3f, 1.0f});
  auto lab = psblend::LAB_MIX().scoped(true);
  blend_span_g(dst, src, 0, 0, 1.0f, 1.0f, BlendMode::Normal);
  const Pixel want = psblend::composite(BlendMode::Normal, Pixel{0.1f, 0.8f, 0.3f, 1.0f}, src[0],
                                        1.0f, psblend::Flags{true, false});
  for (const Pixel& p : dst) EXPECT_EQ(p, want);
}

TEST(Span, DissolveDecidesByPositionNotByTiling) {
  const int w = 64;
  const std::vector<Pixel> src(w, Pixel{1.0f, 0.0f, 0.0f, 1.0f});
  const Pixel back{0.0f, 0.0f, 1.0f, 1.0f};
  int shown = 0;
  for (int y = 0; y < 16; ++y) {
    std::vector<Pixel> whole(w, back);
    blend_span_g(whole, src, 100, y, 0.5f, 1.0f, BlendMode::Dissolve);
    // The same row in two pieces, as two tiles would blend it.
    std::vector<Pixel> left(20, back), right(w - 20, back);
    blend_span_g(left, std::span(src).first(20), 100, y, 0.5f, 1.0f, BlendMode::Dissolve);
    blend_span_g(right, std::span(src).subspan(20), 120, y, 0.5f, 1.0f, BlendMode::Dissolve);
    for (int i = 0; i < w; ++i) {
      const bool shows = dissolve_noise(100 + i, y) < 0.5f;
      EXPECT_EQ(whole[i], shows ? src[i] : back) << i << "," << y;
      EXPECT_EQ(whole[i], i < 20 ? left[i] : right[i - 20]);
      shown += shows ? 1 : 0;
    }
  }
  EXPECT_GT(shown, 512 - 80);
  EXPECT_LT(shown, 512 + 80);
}

TEST(Span, BlendIntoFillChoosesTheFillPath) {
  const Rect rect{5, 7, 8, 9};  // 3 × 2
  const Pixel back{0.6f, 0.2f, 0.1f, 1.0f};
  const std::vector<Pixel> src(6, Pixel{0.3f, 0.5f, 0.9f, 0.8f});

  // Linear Dodge below full fill goes through composite_fill.
  Buffer dodge{rect, std::vector<Pixel>(6, back)};
  blend_into_fill(dodge, src, BlendMode::LinearDodge, 1.0f, 0.5f, 1.0f);
  const Pixel want_dodge =
      psblend::composite_fill(BlendMode::LinearDodge, back, src[0], 1.0f, 0.5f, 1.0f);
  for (const Pixel& p : dodge.pixels) EXPECT_EQ(p, want_dodge);

  // Multiply below full fill is blended at strength opacity × fill.
  Buffer multiply{rect, std::vector<Pixel>(6, back)};
  blend_into_fill(multiply, src, BlendMode::Multiply, 1.0f, 0.5f, 1.0f);
  const Pixel want_multiply = psblend::composite(BlendMode::Multiply, back, src[0], 0.5f);
  for (const Pixel& p : multiply.pixels) EXPECT_EQ(p, want_multiply);
  EXPECT_NE(want_dodge, psblend::composite(BlendMode::LinearDodge, back, src[0], 0.5f));

  // Full fill: the rows at their document positions (Dissolve reads them).
  Buffer dissolve{rect, std::vector<Pixel>(6, back)};
  const std::vector<Pixel> opaque(6, Pixel{1.0f, 1.0f, 1.0f, 1.0f});
  blend_into_fill(dissolve, opaque, BlendMode::Dissolve, 0.5f, 1.0f, 1.0f);
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 3; ++i) {
      const bool shows = dissolve_noise(5 + i, 7 + j) < 0.5f;
      EXPECT_EQ(dissolve.pixels[j * 3 + i], shows ? opaque[0] : back);
    }
  }
}

TEST(Span, BlendIntoFillWalksAZeroWidthRectangleInRowsOfOnePixel) {
  // Rows of one pixel: row j sits at (x0, y0 + j), which Dissolve shows.
  Buffer dst{Rect{4, 10, 4, 13}, std::vector<Pixel>(3, Pixel{0, 0, 1, 1})};
  const std::vector<Pixel> src(5, Pixel{1, 0, 0, 1});
  blend_into_fill(dst, src, BlendMode::Dissolve, 0.5f, 1.0f, 1.0f);
  for (int j = 0; j < 3; ++j) {
    const bool shows = dissolve_noise(4, 10 + j) < 0.5f;
    EXPECT_EQ(dst.pixels[j], shows ? src[0] : (Pixel{0, 0, 1, 1})) << j;
  }
}

TEST(Span, BlendIntoFillStopsAtTheShorterSide) {
  Buffer dst{Rect{0, 0, 4, 2}, std::vector<Pixel>(8, Pixel{0, 0, 1, 1})};
  const std::vector<Pixel> src(6, Pixel{1, 0, 0, 1});
  blend_into_fill(dst, src, BlendMode::Normal, 1.0f, 1.0f, 1.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst.pixels[i], src[0]);
  for (int i = 6; i < 8; ++i) EXPECT_EQ(dst.pixels[i], (Pixel{0, 0, 1, 1}));
}

}  // namespace
}  // namespace marblewick_compose
