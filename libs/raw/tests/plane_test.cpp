#include "libs/raw/sensor/plane.hpp"

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libs/raw/sensor/segment.hpp"
#include "libs/raw/tests/fixtures/ljpeg_encoder.hpp"
#include "libs/raw/tests/fixtures/tiff_writer.hpp"

namespace marblewick_raw::sensor {
namespace {

using fixtures::LjpegEncoder;
using fixtures::LjpegOptions;
using fixtures::TiffWriter;

const Limits kLimits{1 << 24, 1 << 26, 1 << 14, 1 << 14};

std::vector<std::uint16_t> ramp(std::size_t n, unsigned bits, unsigned step = 37) {
  std::vector<std::uint16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>((i * step + i / 3) % (1u << bits));
  return v;
}

std::vector<std::uint8_t> words(const std::vector<std::uint16_t>& v, bool le) {
  std::vector<std::uint8_t> b;
  for (std::uint16_t x : v) {
    if (le) b.insert(b.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8)});
    else b.insert(b.end(), {static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(x)});
  }
  return b;
}

std::vector<std::uint8_t> pack_bits(const std::vector<std::uint16_t>& v, unsigned bits, std::size_t per_row) {
  std::vector<std::uint8_t> out;
  for (std::size_t r = 0; r * per_row < v.size(); ++r) {
    std::uint64_t acc = 0;
    unsigned n = 0;
    for (std::size_t i = 0; i < per_row; ++i) {
      acc = acc << bits | v[r * per_row + i];
      n += bits;
      while (n >= 8) {
        out.push_back(static_cast<std::uint8_t>(acc >> (n - 8)));
        n -= 8;
      }
    }
    if (n > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
  }
  return out;
}

std::vector<std::uint8_t> zlib_compress(const std::vector<std::uint8_t>& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> out(size);
  compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

struct Layout {
  std::uint32_t width = 0, height = 0, spp = 1, bits = 16, compression = 1;
  std::uint32_t rows_per_strip = 0;             // strips when tile_w is 0
  std::uint32_t tile_w = 0, tile_l = 0;
  std::vector<std::vector<std::uint8_t>> data;  // per segment
  std::optional<std::uint32_t> predictor;
  bool little_endian = true;
};

Layout layout(std::uint32_t w, std::uint32_t h, std::uint32_t spp, std::uint32_t bits, std::uint32_t compression,
              std::uint32_t rows_per_strip = 0, std::uint32_t tile_w = 0, std::uint32_t tile_l = 0) {
  Layout l;
  l.width = w;
  l.height = h;
  l.spp = spp;
  l.bits = bits;
  l.compression = compression;
  l.rows_per_strip = rows_per_strip;
  l.tile_w = tile_w;
  l.tile_l = tile_l;
  return l;
}

std::vector<std::uint8_t> build(const Layout& l) {
  TiffWriter w(l.little_endian);
  const auto ifd = w.add_ifd();
  w.ints(ifd, 256, 4, {l.width});
  w.ints(ifd, 257, 4, {l.height});
  w.ints(ifd, 258, 3, {l.bits});
  w.ints(ifd, 259, 3, {l.compression});
  w.ints(ifd, 277, 3, {l.spp});
  if (l.predictor) w.ints(ifd, 317, 3, {*l.predictor});
  std::vector<std::size_t> blocks;
  for (const auto& d : l.data) blocks.push_back(w.add_block(d));
  if (l.tile_w != 0) {
    w.ints(ifd, 322, 4, {l.tile_w});
    w.ints(ifd, 323, 4, {l.tile_l});
    w.block_offsets(ifd, 324, blocks, 325);
  } else {
    if (l.rows_per_strip) w.ints(ifd, 278, 4, {l.rows_per_strip});
    w.block_offsets(ifd, 273, blocks, 279);
  }
  return w.bytes();
}

std::expected<SensorPlane, RawError> read(const std::vector<std::uint8_t>& file, const Limits& limits = kLimits,
                                          bool quad = false) {
  const tiff::Tiff t = *tiff::Tiff::from_header(file);
  const auto ifd = *t.ifd_at(t.first_ifd);
  return read_plane(t, ifd.entries, limits, quad);
}

TEST(RawUnpack, DepthsAndRowAlignment) {
  const auto v12 = ramp(200, 12);
  // 12-bit values in 200 bytes per row of 100 are 16-bit words.
  auto w = unpack(words(v12, false), 100, 2, 1, 12, false);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, v12);
  // In 150 bytes per row they are packed.
  auto p = unpack(pack_bits(v12, 12, 100), 100, 2, 1, 12, true);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, v12);
  // 14-bit rows of 5 values take 9 bytes (70 bits): the next row starts on
  // the next byte.
  const auto v14 = ramp(15, 14, 4001);
  const auto packed14 = pack_bits(v14, 14, 5);
  EXPECT_EQ(packed14.size(), 27u);
  EXPECT_EQ(*unpack(packed14, 5, 3, 1, 14, false), v14);
  // With two bytes a value the same depth is read as words.
  EXPECT_EQ(*unpack(words(v14, true), 5, 3, 1, 14, true), v14);
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 250};
  EXPECT_EQ(*unpack(bytes, 2, 2, 1, 8, false), (std::vector<std::uint16_t>{1, 2, 3, 250}));
  for (auto r : {unpack(bytes, 3, 2, 1, 8, false), unpack(bytes, 1, 3, 1, 16, true), unpack(bytes, 5, 1, 1, 7, true)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), RawError::malformed("uncompressed raw data is truncated"));
  }
}

TEST(RawUnpack, UndeltaWraps) {
  std::vector<std::uint16_t> eight = {200, 100, 10};
  undelta(eight, 1, 3, 8);
  EXPECT_EQ(eight, (std::vector<std::uint16_t>{200, 44, 54}));
  std::vector<std::uint16_t> sixteen = {65000, 1000, 600, 1, 2, 3};
  undelta(sixteen, 2, 3, 16);
  EXPECT_EQ(sixteen, (std::vector<std::uint16_t>{65000, 1000, 64, 1, 2, 4}));
}

TEST(RawSegments, TilesAndStrips) {
  Layout tiles = layout(1000, 300, 1, 16, 1, 0, 256, 256);
  tiles.data.assign(8, {0});
  auto file = build(tiles);
  tiff::Tiff t = *tiff::Tiff::from_header(file);
  auto list = segments(t, t.ifd_at(t.first_ifd)->entries, 1000, 300);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 8u);
  EXPECT_EQ((*list)[3].x, 768u);
  EXPECT_EQ((*list)[4].y, 256u);

  Layout zero = tiles;
  zero.tile_w = 0;
  zero.tile_l = 256;
  TiffWriter w;
  const auto ifd = w.add_ifd();
  w.ints(ifd, 322, 4, {0});
  w.ints(ifd, 323, 4, {256});
  auto bad = w.bytes();
  t = *tiff::Tiff::from_header(bad);
  EXPECT_EQ(segments(t, t.ifd_at(t.first_ifd)->entries, 10, 10).error(), RawError::malformed("bad tile size"));

  // A single strip without byte counts reads to the end of the file; two
  // strips fail.
  TiffWriter s;
  const auto strip_ifd = s.add_ifd();
  const auto block = s.add_block(std::vector<std::uint8_t>(40, 7));
  s.block_offsets(strip_ifd, 273, {block});
  auto one = s.bytes();
  t = *tiff::Tiff::from_header(one);
  auto single = segments(t, t.ifd_at(t.first_ifd)->entries, 4, 5);
  ASSERT_TRUE(single);
  EXPECT_EQ((*single)[0].length, one.size() - s.block_offset(block));
  s.ints(strip_ifd, 278, 4, {3});
  auto two = s.bytes();
  t = *tiff::Tiff::from_header(two);
  EXPECT_EQ(segments(t, t.ifd_at(t.first_ifd)->entries, 4, 5).error(),
            RawError::malformed("missing strip offsets"));
}

TEST(RawPlane, RefusedLayouts) {
  const auto base = [] {
    Layout l = layout(4, 4, 1, 16, 1);
    l.data = {words(ramp(16, 16), true)};
    return l;
  };
  struct Case {
    std::string name;
    Layout layout;
    RawError error;
  };
  std::vector<Case> cases;
  const auto edit = [&](std::string name, auto f, RawError e) {
    Layout l = base();
    f(l);
    cases.push_back({std::move(name), l, std::move(e)});
  };
  edit("spp 5", [](Layout& l) { l.spp = 5; }, RawError::unsupported("5 samples per pixel"));
  edit("spp 0", [](Layout& l) { l.spp = 0; }, RawError::unsupported("0 samples per pixel"));
  edit("bits 0", [](Layout& l) { l.bits = 0; }, RawError::unsupported("0-bit raw samples"));
  edit("bits 17", [](Layout& l) { l.bits = 17; }, RawError::unsupported("17-bit raw samples"));
  edit("nef", [](Layout& l) { l.compression = 34713; }, RawError::unsupported("Nikon compressed NEF"));
  edit("arw", [](Layout& l) { l.compression = 32767; }, RawError::unsupported("Sony compressed ARW"));
  edit("pef", [](Layout& l) { l.compression = 65535; }, RawError::unsupported("Pentax compressed PEF"));
  edit("scheme 6", [](Layout& l) { l.compression = 6; }, RawError::unsupported("raw compression scheme 6"));
  edit("too wide", [](Layout& l) { l.width = 20000; }, RawError::exceeds_limits("dimensions 20000x4 exceed 16384x16384"));
  edit("short data", [](Layout& l) { l.data[0].resize(31); }, RawError::malformed("uncompressed raw data is truncated"));
  for (const Case& c : cases) {
    auto r = read(build(c.layout));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name << ": " << r.error().message();
  }
  TiffWriter w;
  const auto ifd = w.add_ifd();
  w.ints(ifd, 257, 3, {4});
  EXPECT_EQ(read(w.bytes()).error(), RawError::malformed("raw image has no width"));
  TiffWriter h;
  const auto ifd2 = h.add_ifd();
  h.ints(ifd2, 256, 3, {4});
  h.ints(ifd2, 339, 3, {3});
  EXPECT_EQ(read(h.bytes()).error(), RawError::malformed("raw image has no height"));
  h.ints(ifd2, 257, 3, {4});
  EXPECT_EQ(read(h.bytes()).error(), RawError::unsupported("floating-point raw data"));
  TiffWriter p;
  const auto ifd3 = p.add_ifd();
  p.ints(ifd3, 256, 3, {4});
  p.ints(ifd3, 257, 3, {4});
  p.ints(ifd3, 277, 3, {3});
  p.ints(ifd3, 284, 3, {2});
  EXPECT_EQ(read(p.bytes()).error(), RawError::unsupported("planar raw data"));
}

TEST(RawPlane, UncompressedStripsInBothOrders) {
  for (bool le : {true, false}) {
    const auto v = ramp(7 * 5 * 3, 16);
    Layout l = layout(7, 5, 3, 16, 1, 2);
    l.little_endian = le;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t from = k * 2 * 7 * 3, to = std::min<std::size_t>(v.size(), from + 2 * 7 * 3);
      l.data.push_back(words(std::vector<std::uint16_t>(v.begin() + from, v.begin() + to), le));
    }
    auto plane = read(build(l));
    ASSERT_TRUE(plane) << plane.error().message();
    EXPECT_EQ(plane->samples, v);
    EXPECT_EQ(plane->samples_per_pixel, 3u);
    EXPECT_EQ(plane->bits_per_sample, 16u);
  }
}

TEST(RawPlane, TilesPastTheEdges) {
  // A 5x3 image of 4x2 tiles: 2 across, 2 down; the edge tiles are cut.
  const std::uint32_t w = 5, h = 3;
  std::vector<std::uint16_t> want(w * h);
  for (std::size_t i = 0; i < want.size(); ++i) want[i] = static_cast<std::uint16_t>(100 + i);
  Layout l = layout(w, h, 1, 16, 1, 0, 4, 2);
  for (std::uint32_t ty = 0; ty < 2; ++ty) {
    for (std::uint32_t tx = 0; tx < 2; ++tx) {
      std::vector<std::uint16_t> tile(8, 9999);
      for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
          const std::uint32_t gx = tx * 4 + x, gy = ty * 2 + y;
          if (gx < w && gy < h) tile[y * 4 + x] = want[gy * w + gx];
        }
      }
      l.data.push_back(words(tile, true));
    }
  }
  auto plane = read(build(l));
  ASSERT_TRUE(plane) << plane.error().message();
  EXPECT_EQ(plane->samples, want);
}

TEST(RawPlane, DeflateWithPredictor) {
  for (unsigned bits : {8u, 16u}) {
    const std::uint32_t w = 6, h = 4;
    const auto v = ramp(w * h, bits, 91);
    std::vector<std::uint16_t> deltas = v;
    for (std::size_t r = 0; r < h; ++r) {
      for (std::size_t x = w - 1; x >= 1; --x) {
        deltas[r * w + x] = static_cast<std::uint16_t>((v[r * w + x] - v[r * w + x - 1]) & ((1u << bits) - 1));
      }
    }
    std::vector<std::uint8_t> raw;
    if (bits == 8) raw.assign(deltas.begin(), deltas.end());
    else raw = words(deltas, true);
    Layout l = layout(w, h, 1, bits, 8);
    l.predictor = 2;
    l.data = {zlib_compress(raw)};
    auto plane = read(build(l));
    ASSERT_TRUE(plane) << plane.error().message();
    EXPECT_EQ(plane->samples, v);

    // One byte more than the strip holds.
    raw.push_back(0);
    l.data = {zlib_compress(raw)};
    EXPECT_EQ(read(build(l)).error(), RawError::malformed("deflate tile is truncated or larger than its tile"));
    l.data = {{1, 2, 3, 4}};
    EXPECT_EQ(read(build(l)).error(), RawError::malformed("deflate tile does not decompress"));
    raw.pop_back();
    l.data = {zlib_compress(raw)};
    l.predictor = 3;
    EXPECT_EQ(read(build(l)).error(), RawError::unsupported("floating-point predictor (compression 8, predictor 3)"));
    l.predictor = 9;
    EXPECT_EQ(read(build(l)).error(), RawError::malformed("unknown predictor 9"));
  }
}

TEST(RawPlane, LosslessJpegTilesAndQuadLayout) {
  const std::uint32_t w = 8, h = 6;
  const auto v = ramp(w * h, 14, 53);
  Layout l = layout(w, h, 1, 14, 7, 0, 4, 4);
  LjpegOptions o;
  o.precision = 14;
  o.predictor = 6;
  for (std::uint32_t ty = 0; ty < 2; ++ty) {
    for (std::uint32_t tx = 0; tx < 2; ++tx) {
      std::vector<std::uint16_t> tile(16, 0);
      for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
          if (ty * 4 + y < h) tile[y * 4 + x] = v[(ty * 4 + y) * w + tx * 4 + x];
        }
      }
      l.data.push_back(LjpegEncoder::encode(tile, 4, 4, 1, o));
    }
  }
  auto plane = read(build(l));
  ASSERT_TRUE(plane) << plane.error().message();
  EXPECT_EQ(plane->samples, v);

  // One tile as a 4-component frame at half size: 2x2 blocks on the
  // TIFF/EP path, the frame's own order otherwise.
  std::vector<std::uint16_t> frame(2 * 2 * 4);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint16_t>(i + 1);
  Layout q = layout(4, 4, 1, 14, 7, 0, 4, 4);
  q.data = {LjpegEncoder::encode(frame, 2, 2, 4, o)};
  auto quad = read(build(q), kLimits, true);
  ASSERT_TRUE(quad) << quad.error().message();
  EXPECT_EQ(quad->samples, (std::vector<std::uint16_t>{1, 2, 5, 6, 3, 4, 7, 8, 9, 10, 13, 14, 11, 12, 15, 16}));
  auto plain = read(build(q), kLimits, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->samples, frame);

  Layout small = layout(4, 4, 1, 14, 7);
  small.data = {LjpegEncoder::encode(std::vector<std::uint16_t>(8, 1), 4, 2, 1, o)};
  EXPECT_EQ(read(build(small)).error(), RawError::malformed("lossless JPEG tile is smaller than its tile"));
}

TEST(RawPlane, OutsideTheFileAndFirstErrorInOrder) {
  Layout l = layout(4, 4, 1, 16, 1, 2);
  l.data = {words(ramp(8, 16), true), {1, 2}};
  auto file = build(l);
  EXPECT_EQ(read(file).error(), RawError::malformed("uncompressed raw data is truncated"));
  // Point the second strip past the end: the first error in order is still
  // the earlier segment's when both fail.
  tiff::Tiff t = *tiff::Tiff::from_header(file);
  auto ifd = *t.ifd_at(t.first_ifd);
  const tiff::IfdEntry counts = *ifd.find(279);
  const std::uint64_t at = counts.value_at + 4;  // the second count
  file[at] = 0xFF;
  file[at + 1] = 0xFF;
  EXPECT_EQ(read(file).error(), RawError::malformed("raw data lies outside the file"));
  file[counts.value_at] = 3;  // first strip too short now
  EXPECT_EQ(read(file).error(), RawError::malformed("uncompressed raw data is truncated"));
}

TEST(RawPlane, RetainedBytesAndBudgets) {
  Layout l = layout(300, 2, 1, 16, 1, 0, 256, 2);
  l.data = {words(ramp(512, 16), true), words(ramp(512, 16), true)};
  const Limits tight{1 << 20, 2047, 1 << 14, 1 << 14};
  // The tiles hold 2 x 512 samples of 2 bytes: 2048 retained bytes.
  EXPECT_EQ(read(build(l), tight).error(),
            RawError::exceeds_limits("2048 bytes of retained raw tiles exceed 2047"));
  EXPECT_TRUE(read(build(l), Limits{1 << 20, 2048, 1 << 14, 1 << 14}));
}

std::vector<std::uint8_t> jpeg(const std::vector<std::uint8_t>& pixels, int w, int h, int comps, int flags) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, pixels.data(), w, 0, h, comps == 1 ? TJPF_GRAY : TJPF_RGB, &out, &size,
              comps == 1 ? TJSAMP_GRAY : TJSAMP_444, 100, flags);
  std::vector<std::uint8_t> bytes(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

TEST(RawPlane, LossyJpegTiles) {
  const std::vector<std::uint8_t> flat(16 * 8, 77);
  Layout l = layout(16, 8, 1, 8, 34892, 0, 16, 8);
  l.data = {jpeg(flat, 16, 8, 1, 0)};
  auto plane = read(build(l));
  ASSERT_TRUE(plane) << plane.error().message();
  EXPECT_EQ(plane->samples, std::vector<std::uint16_t>(16 * 8, 77));

  l.data = {jpeg(flat, 16, 8, 1, TJFLAG_PROGRESSIVE)};
  EXPECT_EQ(read(build(l)).error(), RawError::malformed("lossy JPEG tile header: not a baseline JPEG"));
  l.data = {jpeg(std::vector<std::uint8_t>(16 * 8 * 3, 50), 16, 8, 3, 0)};
  EXPECT_EQ(read(build(l)).error(), RawError::malformed("lossy JPEG tile has 3 components, expected 1"));
  l.data = {jpeg(flat, 8, 16, 1, 0)};
  EXPECT_EQ(read(build(l)).error(), RawError::malformed("lossy JPEG tile is 8x16, expected 16x8"));
  l.bits = 12;
  EXPECT_EQ(read(build(l)).error(),
            RawError::unsupported("lossy DNG with 12-bit samples (lossy JPEG tiles are 8-bit)"));
  l.bits = 8;
  l.spp = 2;
  EXPECT_EQ(read(build(l)).error(),
            RawError::unsupported("lossy DNG with 2 samples per pixel (1 or 3 are supported)"));
  l.spp = 1;
  l.data = {{0xFF, 0xD8, 0xFF, 0xD9}};
  EXPECT_EQ(read(build(l)).error(), RawError::malformed("lossy JPEG tile has no header"));
  l.data = {{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03, 0x08}};
  auto header = read(build(l));
  ASSERT_FALSE(header);
  EXPECT_EQ(header.error().text().rfind("lossy JPEG tile header: ", 0), 0u) << header.error().message();
}

}  // namespace
}  // namespace marblewick_raw::sensor
