// Writes the seed corpora of the fuzz targets from the test fixtures:
//   g++ -std=c++23 -I. libs/raw/tools/make_fuzz_corpus.cpp libs/raw/*.cpp libs/raw/sensor/*.cpp \
//       libs/base/*.cpp -lfmt -ltbb -lz -lturbojpeg -ljxl -o /tmp/make_fuzz_corpus
//   /tmp/make_fuzz_corpus libs/raw/fuzz/corpus
// TIFF: both byte orders, every field type, SubIFDs and an EXIF IFD, a loop,
// a cut directory. Lossless JPEG: each predictor, restarts, a point
// transform, four components, codes of up to 16 bits, a cut scan. Gain
// maps: a list with a gain map and other opcodes. Planes: a DNG-like file
// with strips, tiles of lossless JPEG, and a CR2.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "libs/raw/tests/fixtures/cr2_writer.hpp"
#include "libs/raw/tests/fixtures/cr3_writer.hpp"
#include "libs/raw/tests/fixtures/ljpeg_encoder.hpp"
#include "libs/raw/tests/fixtures/nef_encoder.hpp"
#include "libs/raw/tests/fixtures/tiff_writer.hpp"

namespace {

using namespace marblewick_raw::fixtures;
namespace fs = std::filesystem;

void put(const fs::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> tiff(bool le, bool loop) {
  TiffWriter w(le);
  const auto i0 = w.add_ifd();
  const auto a = w.add_ifd();
  const auto e = w.add_ifd();
  const auto i1 = w.add_ifd();
  w.ascii(i0, 271, "Maker");
  w.ascii(i0, 272, "  Model 1 \0junk");
  w.ints(i0, 256, 3, {64});
  w.ints(i0, 257, 4, {48});
  w.ints(i0, 258, 3, {16});
  w.rationals(i0, 282, 5, {{300, 1}});
  w.rationals(i0, 50727, 10, {{-1, 2}, {3, 0}});
  w.floats(i0, 50728, {0.5f, 1.0f, 0.75f});
  w.doubles(i0, 50729, {0.3457, 0.3585});
  w.ints(i0, 1, 6, {-1, 2});
  w.ints(i0, 2, 8, {-3});
  w.ints(i0, 3, 9, {7, -7});
  w.ints(i0, 4, 16, {1});
  w.field(i0, 5, 7, 3, {1, 2, 3});
  const auto strip = w.add_block(std::vector<std::uint8_t>(64, 0x5A));
  w.block_offsets(a, 273, {strip}, 279);
  w.ifd_offsets(i0, 330, {a});
  w.ifd_offsets(i0, 34665, {e});
  w.ints(e, 33434, 5, {1});
  w.ints(i1, 274, 3, {6});
  w.link_next(i0, i1);
  if (loop) w.link_next(i1, i0);
  return w.bytes();
}

std::vector<std::uint16_t> ramp(unsigned w, unsigned h, unsigned nc, unsigned bits) {
  std::vector<std::uint16_t> s;
  for (unsigned i = 0; i < w * h * nc; ++i) s.push_back(static_cast<std::uint16_t>((i * 97 + i / 7) % (1u << bits)));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? argv[1] : "libs/raw/fuzz/corpus";
  put(root / "tiff", "little_endian", tiff(true, false));
  put(root / "tiff", "big_endian", tiff(false, false));
  put(root / "tiff", "loop", tiff(true, true));
  auto cut = tiff(false, false);
  cut.resize(cut.size() - 30);
  put(root / "tiff", "cut", cut);

  for (std::uint8_t p = 1; p <= 7; ++p) {
    LjpegOptions o;
    o.predictor = p;
    o.precision = static_cast<std::uint8_t>(8 + p);
    put(root / "ljpeg", "predictor_" + std::to_string(p), LjpegEncoder::encode(ramp(9, 6, 1, 8 + p), 9, 6, 1, o));
  }
  LjpegOptions restarts;
  restarts.restart_rows = 2;
  restarts.fill_before_restart = 2;
  restarts.predictor = 4;
  put(root / "ljpeg", "restarts", LjpegEncoder::encode(ramp(5, 7, 2, 16), 5, 7, 2, restarts));
  LjpegOptions shifted;
  shifted.precision = 14;
  shifted.point_transform = 2;
  put(root / "ljpeg", "point_transform", LjpegEncoder::encode(ramp(4, 4, 4, 12), 4, 4, 4, shifted));
  LjpegOptions chain;
  chain.table = HuffmanSpec::chain({9, 10, 11, 12, 13, 14, 15, 5, 6, 7, 8, 16, 4, 3, 2, 1, 0});
  put(root / "ljpeg", "long_codes", LjpegEncoder::encode(ramp(6, 3, 3, 16), 6, 3, 3, chain));
  auto cut_scan = LjpegEncoder::encode(ramp(16, 16, 1, 16), 16, 16, 1, LjpegOptions{});
  cut_scan.resize(cut_scan.size() * 3 / 4);
  put(root / "ljpeg", "cut_scan", cut_scan);
  // An opcode list: a 2x2 gain map and a warp.
  std::vector<std::uint8_t> list = {0, 0, 0, 2};
  const auto be = [&](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 3; i >= 0; --i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
  };
  std::vector<std::uint8_t> gm;
  for (std::uint32_t v : {0u, 0u, 4u, 4u, 0u, 1u, 1u, 1u, 2u, 2u}) be(gm, v);
  for (std::uint64_t v : {0x3FF0000000000000ull, 0x3FF0000000000000ull, 0ull, 0ull}) {
    be(gm, static_cast<std::uint32_t>(v >> 32));
    be(gm, static_cast<std::uint32_t>(v));
  }
  be(gm, 1);
  for (int i = 0; i < 4; ++i) be(gm, 0x3FC00000);
  for (std::uint32_t v : {9u, 0u, 0u, static_cast<std::uint32_t>(gm.size())}) be(list, v);
  list.insert(list.end(), gm.begin(), gm.end());
  for (std::uint32_t v : {1u, 0u, 0u, 0u}) be(list, v);
  put(root / "gain_map", "list", list);
  put(root / "gain_map", "params", gm);

  // A DNG-like file: IFD0 with a CFA SubIFD of two strips, and a second
  // SubIFD of lossless JPEG tiles.
  {
    TiffWriter w(true);
    const auto i0 = w.add_ifd();
    const auto strips = w.add_ifd();
    const auto tiles = w.add_ifd();
    w.ifd_offsets(i0, 330, {strips, tiles});
    w.ints(i0, 50721, 9, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    for (auto i : {strips, tiles}) {
      w.ints(i, 256, 4, {8});
      w.ints(i, 257, 4, {4});
      w.ints(i, 258, 3, {16});
      w.ints(i, 262, 3, {32803});
      w.ints(i, 33422, 1, {0, 1, 1, 2});
    }
    w.ints(strips, 259, 3, {1});
    w.ints(strips, 278, 4, {2});
    std::vector<std::uint8_t> half(8 * 2 * 2, 0x40);
    w.block_offsets(strips, 273, {w.add_block(half), w.add_block(half)}, 279);
    w.ints(tiles, 259, 3, {7});
    w.ints(tiles, 322, 4, {4});
    w.ints(tiles, 323, 4, {4});
    LjpegOptions o;
    const auto tile = LjpegEncoder::encode(ramp(4, 4, 1, 16), 4, 4, 1, o);
    w.block_offsets(tiles, 324, {w.add_block(tile), w.add_block(tile)}, 325);
    put(root / "read_plane", "dng", w.bytes());
  }
  {
    Cr2Spec c;
    c.width = 16;
    c.height = 4;
    c.raster = ramp(16, 4, 1, 14);
    c.frame_width = 8;
    c.sensor_info = std::vector<std::int64_t>{0, 0, 0, 0, 0, 2, 0, 15, 3};
    put(root / "read_plane", "cr2", write_cr2(c));
  }
  // NEF: the 4-byte choice header (size, depth, curve, predictors), then
  // data coded with the matching tree.
  for (int variant = 0; variant < 4; ++variant) {
    const bool fourteen = variant & 1, curve = variant & 2;
    const std::uint8_t seed = 7;
    std::vector<std::uint8_t> nef = {15, 9, static_cast<std::uint8_t>(variant), seed};
    std::vector<std::int32_t> values(16 * 10);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int32_t>((i * 37) % (curve ? 113 : 4096));
    const std::array<std::int32_t, 4> pred = {seed, seed * 2, seed * 3, seed * 4};
    const auto coded = nef_encode(values, 16, 10, marblewick_raw::nefc::tree(curve, fourteen ? 14 : 12), pred);
    nef.insert(nef.end(), coded.begin(), coded.end());
    put(root / "nefc", "tree_" + std::to_string(variant), nef);
  }
  // CR3: a preview box, a JPEG track into an mdat and an orientation.
  {
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 16, 0, 32, 1, 1, 0x11, 0, 0xFF, 0xD9};
    const Bytes ftyp = box("ftyp", Bytes{'c', 'r', 'x', ' ', 0, 0, 0, 1});
    const Bytes prvw = box("PRVW", concat({words({0, 0, 0, static_cast<std::uint32_t>(jpeg.size())}), jpeg}));
    const Bytes uuid_b = uuid_box(kCanonUuidB, concat({Bytes(8, 0), prvw}));
    TiffWriter t(true);
    t.ints(t.add_ifd(), 274, 3, {6});
    const Bytes cmt1 = box("CMT1", t.bytes());
    Bytes moov = box("moov", concat({uuid_box(kCanonUuidA, cmt1), jpeg_track(0, 0)}));
    const auto offset = static_cast<std::uint32_t>(ftyp.size() + uuid_b.size() + moov.size() + 8);
    moov = box("moov", concat({uuid_box(kCanonUuidA, cmt1), jpeg_track(offset, static_cast<std::uint32_t>(jpeg.size()))}));
    put(root / "cr3", "previews", concat({ftyp, uuid_b, moov, box("mdat", jpeg)}));
  }
  return 0;
}
