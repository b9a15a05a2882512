#include <gtest/gtest.h>
#include <jxl/encode.h>

#include <cstdint>
#include <vector>

#include "libs/raw/sensor/plane.hpp"
#include "libs/raw/tests/fixtures/tiff_writer.hpp"

namespace marblewick_raw::sensor {
namespace {

// A lossless grey JPEG XL image of 16-bit samples.
std::vector<std::uint8_t> encode_jxl(const std::vector<std::uint16_t>& grey, std::uint32_t w, std::uint32_t h) {
  JxlEncoder* enc = JxlEncoderCreate(nullptr);
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = w;
  info.ysize = h;
  info.bits_per_sample = 16;
  info.num_color_channels = 1;
  info.uses_original_profile = JXL_TRUE;
  JxlEncoderSetBasicInfo(enc, &info);
  JxlColorEncoding ce;
  JxlColorEncodingSetToLinearSRGB(&ce, JXL_TRUE);
  JxlEncoderSetColorEncoding(enc, &ce);
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
  JxlEncoderSetFrameLossless(settings, JXL_TRUE);
  const JxlPixelFormat format{1, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
  JxlEncoderAddImageFrame(settings, &format, grey.data(), grey.size() * 2);
  JxlEncoderCloseInput(enc);
  std::vector<std::uint8_t> out(4096);
  std::uint8_t* next = out.data();
  std::size_t avail = out.size();
  while (JxlEncoderProcessOutput(enc, &next, &avail) == JXL_ENC_NEED_MORE_OUTPUT) {
    const std::size_t used = static_cast<std::size_t>(next - out.data());
    out.resize(out.size() * 2);
    next = out.data() + used;
    avail = out.size() - used;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  JxlEncoderDestroy(enc);
  return out;
}

std::expected<SensorPlane, RawError> read_tile(const std::vector<std::uint8_t>& tile, std::uint32_t w, std::uint32_t h,
                                               std::uint32_t bits, std::uint32_t spp = 1) {
  fixtures::TiffWriter t;
  const auto ifd = t.add_ifd();
  t.ints(ifd, 256, 4, {w});
  t.ints(ifd, 257, 4, {h});
  t.ints(ifd, 258, 3, {bits});
  t.ints(ifd, 259, 3, {52546});
  t.ints(ifd, 277, 3, {spp});
  t.ints(ifd, 322, 4, {w});
  t.ints(ifd, 323, 4, {h});
  t.block_offsets(ifd, 324, {t.add_block(tile)}, 325);
  static std::vector<std::uint8_t> keep;
  keep = t.bytes();
  const tiff::Tiff view = *tiff::Tiff::from_header(keep);
  return read_plane(view, view.ifd_at(view.first_ifd)->entries, Limits{1 << 20, 1 << 24, 4096, 4096}, false);
}

TEST(RawJpegXlTile, RescalesToTheBitDepth) {
  // Large enough for the decoder's own state within 16 bytes a sample.
  const std::uint32_t w = 256, h = 128;
  std::vector<std::uint16_t> grey(w * h, 65535);
  grey[1] = 0;
  grey[2] = 32768;
  const auto tile = encode_jxl(grey, w, h);
  auto twelve = read_tile(tile, w, h, 12);
  ASSERT_TRUE(twelve) << twelve.error().message();
  EXPECT_EQ(twelve->samples[0], 4095);  // white: 65535, then 4095
  EXPECT_EQ(twelve->samples[1], 0);
  EXPECT_EQ(twelve->samples[2], 2048);  // 32768 x 4095 / 65535 = 2047.53
  auto sixteen = read_tile(tile, w, h, 16);
  ASSERT_TRUE(sixteen);
  EXPECT_EQ(sixteen->samples, grey);
  EXPECT_EQ(read_tile(tile, h, w, 16).error(), RawError::malformed("JPEG XL raw tile is 256x128, expected 128x256"));
  EXPECT_EQ(read_tile(tile, w, h, 16, 3).error(),
            RawError::unsupported("JPEG XL raw tile with 1 channels for 3 samples per pixel"));
  auto cut = tile;
  cut.resize(cut.size() / 2);
  EXPECT_EQ(read_tile(cut, w, h, 16).error(), RawError::malformed("JPEG XL raw data is truncated"));
}

}  // namespace
}  // namespace marblewick_raw::sensor
