#include "libs/raw/cr3.hpp"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdint>
#include <vector>

#include "libs/raw/tests/fixtures/cr3_writer.hpp"
#include "libs/raw/tests/fixtures/tiff_writer.hpp"

namespace marblewick_raw::cr3 {
namespace {

using namespace fixtures;

Bytes jpeg(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 3), 128);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, px.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 80, 0);
  Bytes b(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return b;
}

Bytes cmt1(std::int64_t orientation) {
  TiffWriter t(true);
  const auto ifd = t.add_ifd();
  t.ints(ifd, 274, 3, {orientation});
  return box("CMT1", t.bytes());
}

Bytes prvw(const Bytes& j) {
  return box("PRVW", concat({words({0, 0, 0, static_cast<std::uint32_t>(j.size())}), j}));
}

// ftyp, the PRVW uuid, moov (CMT1 uuid and a JPEG track), mdat.
Bytes cr3_file(std::int64_t orientation, std::uint32_t samples = 1, bool track_in_mdat = true) {
  const Bytes ftyp = box("ftyp", Bytes{'c', 'r', 'x', ' ', 0, 0, 0, 1});
  const Bytes small = jpeg(160, 120), big = jpeg(64, 48);
  const Bytes uuid_b = uuid_box(kCanonUuidB, concat({Bytes(8, 0), prvw(small)}));
  // The moov size does not depend on the offset: lay out twice.
  Bytes moov = box("moov", concat({uuid_box(kCanonUuidA, cmt1(orientation)), jpeg_track(0, 0, samples)}));
  const std::uint32_t mdat_payload = static_cast<std::uint32_t>(ftyp.size() + uuid_b.size() + moov.size() + 8);
  const std::uint32_t offset = track_in_mdat ? mdat_payload : 4;
  moov = box("moov", concat({uuid_box(kCanonUuidA, cmt1(orientation)),
                             jpeg_track(offset, static_cast<std::uint32_t>(big.size()), samples)}));
  return concat({ftyp, uuid_b, moov, box("mdat", big)});
}

TEST(RawCr3, PreviewsAndOrientation) {
  const auto file = cr3_file(6);
  const Found f = read(file);
  ASSERT_EQ(f.previews.size(), 2u);
  EXPECT_EQ(f.previews[0].width, 160u);
  EXPECT_EQ(f.previews[0].height, 120u);
  EXPECT_EQ(f.previews[1].width, 64u);
  EXPECT_EQ(f.media.size(), 1u);
  EXPECT_EQ(f.orientation, 6);
  for (std::int64_t bad : {0, 9}) EXPECT_FALSE(read(cr3_file(bad)).orientation);
  // Two samples, or a sample outside every mdat: no track preview.
  EXPECT_EQ(read(cr3_file(6, 2)).previews.size(), 1u);
  EXPECT_EQ(read(cr3_file(6, 1, false)).previews.size(), 1u);
}

TEST(RawCr3, BadBoxesAndBudget) {
  // Not a CR3: nothing.
  auto other = cr3_file(6);
  other[8] = 'm';
  EXPECT_TRUE(read(other).previews.empty());
  // A box of size 4 ends its list; one of size 0 runs to the end.
  const Bytes ftyp = box("ftyp", Bytes{'c', 'r', 'x', ' '});
  const Bytes j = jpeg(32, 16);
  auto cut = concat({ftyp, words({4}), Bytes{'u', 'u', 'i', 'd'}, uuid_box(kCanonUuidB, concat({Bytes(8, 0), prvw(j)}))});
  EXPECT_TRUE(read(cut).previews.empty());
  auto to_end = concat({ftyp, uuid_box(kCanonUuidB, concat({Bytes(8, 0), prvw(j)}))});
  std::fill(to_end.begin() + static_cast<std::ptrdiff_t>(ftyp.size()),
            to_end.begin() + static_cast<std::ptrdiff_t>(ftyp.size()) + 4, 0);
  EXPECT_EQ(read(to_end).previews.size(), 1u);
  // 9000 tiny boxes before a preview: the budget ends the walk first.
  Bytes many = ftyp;
  for (int i = 0; i < 9000; ++i) {
    const Bytes free_box = box("free", {});
    many.insert(many.end(), free_box.begin(), free_box.end());
  }
  const Bytes late = uuid_box(kCanonUuidB, concat({Bytes(8, 0), prvw(j)}));
  many.insert(many.end(), late.begin(), late.end());
  EXPECT_TRUE(read(many).previews.empty());
}

TEST(RawPreview, DctJpegSize) {
  const auto j = jpeg(33, 17);
  EXPECT_EQ(preview::dct_jpeg_size(j), (std::pair<std::uint32_t, std::uint32_t>{33, 17}));
  EXPECT_FALSE(preview::dct_jpeg_size(std::span(j).first(10)));
  const std::vector<std::uint8_t> lossless = {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 8, 0, 1, 0, 1, 1, 1, 0x11, 0};
  EXPECT_FALSE(preview::dct_jpeg_size(lossless));
  const std::vector<std::uint8_t> zero = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 0, 0, 1, 1, 1, 0x11, 0};
  EXPECT_FALSE(preview::dct_jpeg_size(zero));
}

}  // namespace
}  // namespace marblewick_raw::cr3
