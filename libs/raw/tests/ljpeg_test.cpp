#include "libs/raw/ljpeg.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "libs/raw/tests/fixtures/ljpeg_encoder.hpp"

namespace marblewick_raw::ljpeg {
namespace {

using fixtures::HuffmanSpec;
using fixtures::LjpegEncoder;
using fixtures::LjpegOptions;

// A smooth ramp with noise, each value below 2^bits.
std::vector<std::uint16_t> scene(unsigned w, unsigned h, unsigned nc, unsigned bits, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint16_t> s(static_cast<std::size_t>(w) * h * nc);
  const std::uint32_t top = (1u << bits) - 1;
  for (unsigned y = 0; y < h; ++y) {
    for (unsigned x = 0; x < w; ++x) {
      for (unsigned c = 0; c < nc; ++c) {
        const std::uint32_t base = (x * 37 + y * 91 + c * 1000) % (top + 1);
        const std::uint32_t noise = rng() % 5;
        s[(static_cast<std::size_t>(y) * w + x) * nc + c] = static_cast<std::uint16_t>(std::min(top, base + noise));
      }
    }
  }
  return s;
}

TEST(RawLjpeg, RoundTripEveryPredictorPrecisionAndRestart) {
  for (unsigned precision = 2; precision <= 16; ++precision) {
    for (std::uint8_t predictor = 1; predictor <= 7; ++predictor) {
      for (unsigned restart : {0u, 1u, 2u}) {
        const unsigned w = 7, h = 5, nc = 1 + (precision + predictor) % 4;
        LjpegOptions o;
        o.precision = static_cast<std::uint8_t>(precision);
        o.predictor = predictor;
        o.restart_rows = restart;
        const auto samples = scene(w, h, nc, precision, precision * 10 + predictor);
        const auto stream = LjpegEncoder::encode(samples, w, h, nc, o);
        auto d = decode(stream, 1u << 20);
        ASSERT_TRUE(d) << precision << " " << int(predictor) << " " << restart << ": " << d.error().message();
        EXPECT_EQ(d->width, w);
        EXPECT_EQ(d->height, h);
        EXPECT_EQ(d->components, nc);
        EXPECT_EQ(d->samples, samples) << precision << " " << int(predictor) << " " << restart;
      }
    }
  }
}

TEST(RawLjpeg, LongCodesAndCategorySixteen) {
  // The categories that occur get the 14- to 16-bit codes.
  LjpegOptions o;
  o.table = HuffmanSpec::chain({9, 10, 11, 12, 13, 14, 15, 5, 6, 7, 8, 16, 4, 3, 2, 1, 0});
  o.predictor = 1;
  std::vector<std::uint16_t> s = {0x8000, 0x8000, 0x8001, 0x0001, 0x8001, 0x8003, 0x8007, 0x8007};
  const auto stream = LjpegEncoder::encode(s, 4, 2, 1, o);
  auto d = decode(stream, 100);
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(d->samples, s);
}

TEST(RawLjpeg, InitialPredictionAndPointTransform) {
  {
    LjpegOptions o;
    o.precision = 12;
    const std::vector<std::uint16_t> s = {2048, 2048, 2048, 2048};
    auto stream = LjpegEncoder::encode(s, 2, 1, 2, o);
    // All differences are 0: the first pixel starts at 2048 in both components.
    auto d = decode(stream, 100);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->samples, s);
  }
  {
    LjpegOptions o;
    o.precision = 14;
    o.point_transform = 2;
    o.predictor = 4;
    const auto s = scene(6, 4, 1, 12, 3);
    auto d = decode(LjpegEncoder::encode(s, 6, 4, 1, o), 100);
    ASSERT_TRUE(d);
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(d->samples[i], s[i] * 4);
    // The initial prediction is 2^11: a flat 2^11 field codes as zeros.
    std::vector<std::uint16_t> flat(24, 2048);
    auto f = decode(LjpegEncoder::encode(flat, 6, 4, 1, o), 100);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->samples, std::vector<std::uint16_t>(24, 8192));
  }
}

TEST(RawLjpeg, FillBeforeRestartMarkers) {
  LjpegOptions o;
  o.restart_rows = 2;
  o.fill_before_restart = 3;
  o.predictor = 6;
  const auto s = scene(5, 7, 2, 16, 9);
  auto d = decode(LjpegEncoder::encode(s, 5, 7, 2, o), 1000);
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(d->samples, s);
}

std::vector<std::uint8_t> small_stream() {
  LjpegOptions o;
  o.precision = 12;
  return LjpegEncoder::encode(scene(4, 4, 1, 12, 1), 4, 4, 1, o);
}

// Finds the marker FF `code` of the headers.
std::size_t find_marker(const std::vector<std::uint8_t>& s, std::uint8_t code) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == 0xFF && s[i + 1] == code) return i;
  }
  return s.size();
}

TEST(RawLjpeg, RefusedStreams) {
  const auto good = small_stream();
  const std::size_t sof = find_marker(good, 0xC3);
  const std::size_t sos = find_marker(good, 0xDA);
  const std::size_t dht = find_marker(good, 0xC4);
  struct Case {
    std::string name;
    std::vector<std::uint8_t> stream;
    RawError error;
  };
  std::vector<Case> cases;
  const auto with = [&](std::string name, auto edit, RawError e) {
    auto s = good;
    edit(s);
    cases.push_back({std::move(name), std::move(s), std::move(e)});
  };
  const auto m = [](const char* t) { return RawError::malformed(t); };
  const auto u = [](const char* t) { return RawError::unsupported(t); };
  cases.push_back({"eoi first", {0xFF, 0xD9}, m("lossless JPEG: missing SOI")});
  cases.push_back({"one byte", {0xFF}, m("lossless JPEG: missing SOI")});
  cases.push_back({"soi only", {0xFF, 0xD8}, m("lossless JPEG: expected a marker")});
  cases.push_back({"not a marker", {0xFF, 0xD8, 0x12}, m("lossless JPEG: expected a marker")});
  cases.push_back({"last ff", {0xFF, 0xD8, 0xFF, 0xFF}, m("truncated lossless JPEG")});
  cases.push_back({"eoi", {0xFF, 0xD8, 0xFF, 0xD9}, m("lossless JPEG: no scan")});
  cases.push_back({"no length", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, m("truncated lossless JPEG")});
  cases.push_back({"length 1", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01}, m("lossless JPEG: bad segment length")});
  cases.push_back({"segment past end", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x09, 1}, m("truncated lossless JPEG segment")});
  cases.push_back({"dct", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02}, u("lossy (DCT) JPEG compressed raw data")});
  cases.push_back({"progressive", {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x02}, u("lossy (DCT) JPEG compressed raw data")});
  cases.push_back({"arithmetic", {0xFF, 0xD8, 0xFF, 0xCB, 0x00, 0x02}, u("hierarchical or arithmetic-coded JPEG")});
  cases.push_back({"short sof3", {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x07, 12, 0, 1, 0, 1}, m("short SOF3")});
  cases.push_back({"sos first", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}, m("lossless JPEG: SOS before SOF3")});
  cases.push_back({"short dri", {0xFF, 0xD8, 0xFF, 0xDD, 0x00, 0x03, 0}, m("truncated lossless JPEG")});
  cases.push_back({"short dht", {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x05, 0, 1, 1}, m("short DHT")});
  with("precision 17", [&](auto& s) { s[sof + 4] = 17; },
       m("unsupported SOF3 (17-bit, 4x4, 1 components)"));
  with("zero width", [&](auto& s) { s[sof + 7] = 0; s[sof + 8] = 0; },
       m("unsupported SOF3 (12-bit, 0x4, 1 components)"));
  with("subsampled", [&](auto& s) { s[sof + 11] = 0x21; }, u("lossless JPEG with subsampled components"));
  with("scan order", [&](auto& s) { s[sos + 5] = 9; }, u("lossless JPEG scan component order"));
  with("table 5", [&](auto& s) { s[sos + 6] = 0x50; }, m("missing Huffman table"));
  with("table 1", [&](auto& s) { s[sos + 6] = 0x10; }, m("missing Huffman table"));
  with("predictor 0", [&](auto& s) { s[sos + 7] = 0; }, m("lossless JPEG predictor 0"));
  with("predictor 8", [&](auto& s) { s[sos + 7] = 8; }, m("lossless JPEG predictor 8"));
  with("point transform", [&](auto& s) { s[sos + 9] = 12; }, m("lossless JPEG point transform"));
  with("empty sos", [&](auto& s) { s.resize(sos + 4); s[sos + 3] = 2; }, m("short SOS"));
  with("non-interleaved", [&](auto& s) { s[sos + 4] = 2; }, u("lossless JPEG with non-interleaved scans"));
  with("bad table", [&](auto& s) { std::fill(s.begin() + dht + 6, s.begin() + dht + 21, 0); s[dht + 20] = 0; },
       m("bad Huffman table"));
  with("overflowing codes", [&](auto& s) { s[dht + 5] = 3; s[dht + 7] = 3; }, m("Huffman code overflow"));
  for (const Case& c : cases) {
    auto r = decode(c.stream, 1000);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name << ": " << r.error().message();
  }
}

TEST(RawLjpeg, HuffmanTableRules) {
  // A table with identifier 5 is skipped; 65 definitions are too many.
  std::vector<std::uint8_t> s = {0xFF, 0xD8};
  const auto dht = [&](std::uint8_t id, unsigned tables) {
    std::vector<std::uint8_t> body;
    for (unsigned t = 0; t < tables; ++t) {
      body.push_back(id);
      for (int i = 0; i < 16; ++i) body.push_back(i == 0 ? 1 : 0);
      body.push_back(0);
    }
    const std::size_t len = body.size() + 2;
    s.insert(s.end(), {0xFF, 0xC4, static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)});
    s.insert(s.end(), body.begin(), body.end());
  };
  dht(5, 1);
  s.insert(s.end(), {0xFF, 0xC3, 0, 11, 8, 0, 1, 0, 1, 1, 1, 0x11, 0});
  s.insert(s.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x50, 1, 0, 0});
  EXPECT_EQ(parse(s).error(), RawError::malformed("missing Huffman table"));
  s = {0xFF, 0xD8};
  dht(0, 64);
  s.insert(s.end(), {0xFF, 0xD9});
  EXPECT_EQ(parse(s).error(), RawError::malformed("lossless JPEG: no scan"));
  s = {0xFF, 0xD8};
  dht(1, 65);
  EXPECT_EQ(parse(s).error(), RawError::malformed("lossless JPEG defines too many Huffman tables"));
  const std::array<std::uint8_t, 16> none{};
  const std::vector<std::uint8_t> no_symbols;
  EXPECT_EQ(Huffman::build(std::span<const std::uint8_t, 16>(none), no_symbols).error(),
            RawError::malformed("bad Huffman table"));
}

TEST(RawLjpeg, BudgetAndTruncation) {
  const auto s = small_stream();
  auto over = decode(s, 15);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), RawError::exceeds_limits("lossless JPEG frame 4x4x1"));
  EXPECT_TRUE(decode(s, 16));
  // Too few bits for half a bit per sample.
  const std::size_t sos = find_marker(s, 0xDA);
  auto cut = s;
  cut.resize(sos + 10);  // the SOS segment, no scan data
  EXPECT_EQ(decode(cut, 100).error(), RawError::malformed("lossless JPEG data is truncated"));

  // Scan data ending mid-image decodes with zeros until more than 64
  // zero bytes were fed.
  LjpegOptions o;
  o.precision = 16;
  const auto big = scene(64, 64, 1, 16, 5);
  auto stream = LjpegEncoder::encode(big, 64, 64, 1, o);
  stream.resize(stream.size() * 2 / 3);
  EXPECT_EQ(decode(stream, 1 << 20).error(), RawError::malformed("lossless JPEG data is truncated"));
}

TEST(RawLjpeg, RestartErrors) {
  LjpegOptions o;
  o.restart_rows = 1;
  auto s = LjpegEncoder::encode(scene(4, 3, 1, 16, 2), 4, 3, 1, o);
  // The interval is one row (4 pixels); make it five.
  const std::size_t dri = find_marker(s, 0xDD);
  auto not_whole = s;
  not_whole[dri + 5] = 5;
  EXPECT_EQ(decode(not_whole, 100).error(),
            RawError::unsupported("lossless JPEG restart interval that is not whole rows"));
  // Replace the first RST0 with another marker.
  std::size_t rst = 0;
  for (std::size_t i = find_marker(s, 0xDA) + 10; i + 1 < s.size(); ++i) {
    if (s[i] == 0xFF && s[i + 1] == 0xD0) { rst = i; break; }
  }
  ASSERT_NE(rst, 0u);
  auto wrong = s;
  wrong[rst + 1] = 0xC4;
  EXPECT_EQ(decode(wrong, 100).error(), RawError::malformed("expected a restart marker"));
  auto none = s;
  none.resize(rst);
  none.insert(none.end(), 40, 0x00);
  EXPECT_EQ(decode(none, 100).error(), RawError::malformed("missing restart marker"));
}

// A table where category c has the 3-bit code c for c < 8 (lengths 3).
Huffman three_bit_table() {
  std::array<std::uint8_t, 16> counts{};
  counts[2] = 8;
  const std::vector<std::uint8_t> symbols = {0, 1, 2, 3, 4, 5, 6, 16};
  return *Huffman::build(std::span<const std::uint8_t, 16>(counts), symbols);
}

TEST(RawLjpegBits, StuffingMarkersAndCategories) {
  const Huffman t = three_bit_table();
  {
    // FF 00 yields one FF byte.
    const std::vector<std::uint8_t> d = {0xFF, 0x00, 0x12};
    Bits b(d);
    EXPECT_EQ(b.take(8), 0xFFu);
    EXPECT_EQ(b.take(8), 0x12u);
    EXPECT_EQ(b.zeros_fed(), 6u);  // the end of the data fills the buffer with zeros
  }
  {
    // FF D0 stops the data; later refills feed zeros.
    const std::vector<std::uint8_t> d = {0xAB, 0xFF, 0xD0, 0x34};
    Bits b(d);
    EXPECT_EQ(b.take(8), 0xABu);
    EXPECT_TRUE(b.ended());
    EXPECT_EQ(b.take(16), 0u);
    EXPECT_GT(b.zeros_fed(), 0u);
  }
  {
    // Code 111 is category 16: 32768 and no extra bits. Then category 1
    // (code 001) with bit 0 is -1, with bit 1 is +1, then category 0.
    // 111 0010 0011 000 -> 1110 0100 0110 00(00)
    const std::vector<std::uint8_t> d = {0xE4, 0x60};
    Bits b(d);
    EXPECT_EQ(*b.diff(t), 32768);
    EXPECT_EQ(*b.diff(t), -1);
    EXPECT_EQ(*b.diff(t), 1);
    EXPECT_EQ(*b.diff(t), 0);
  }
  {
    // Past the end every byte is a counted zero.
    const std::vector<std::uint8_t> d;
    Bits b(d);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(b.take(32), 0u);
    EXPECT_GE(b.zeros_fed(), 80u);
  }
}

TEST(RawLjpegBits, BadCodesAndCategories) {
  // A table with only the one-bit code 0 (category 17).
  std::array<std::uint8_t, 16> counts{};
  counts[0] = 1;
  const std::vector<std::uint8_t> seventeen = {17};
  const Huffman t = *Huffman::build(std::span<const std::uint8_t, 16>(counts), seventeen);
  const std::vector<std::uint8_t> zeros = {0x00, 0x00};
  Bits b(zeros);
  EXPECT_EQ(b.diff(t).error(), RawError::malformed("bad difference category"));
  const std::vector<std::uint8_t> ones = {0x7F, 0xFF, 0x00, 0xFF, 0x00};
  Bits c(std::span<const std::uint8_t>(ones).subspan(1));
  EXPECT_EQ(c.diff(t).error(), RawError::malformed("bad Huffman code"));
}

}  // namespace
}  // namespace marblewick_raw::ljpeg
