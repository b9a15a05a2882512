#include "libs/text/fonts/font_data.hpp"

#include "libs/testing/text/sfnt_fixture.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <zlib.h>

#include <cstring>
#include <memory>

namespace marblewick_text::fonts {
namespace {

using marblewick_testing::text::Bytes;
using marblewick_testing::text::FaceSpec;
using marblewick_testing::text::font_file;

std::uint32_t be32(const std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// `size` zero bytes mapped lazily, starting with a TrueType tag and an
// empty table directory.
FontBlob zero_font(std::size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(p, MAP_FAILED);
  auto* bytes = static_cast<std::uint8_t*>(p);
  bytes[1] = 1;
  auto owner = std::shared_ptr<void>(p, [size](void* q) { munmap(q, size); });
  return FontBlob::wrap(owner, {bytes, size});
}

TEST(SanitizeFontBlob, SizeAndTagLimits) {
  EXPECT_FALSE(sanitize_font_blob(FontBlob::make(Bytes(11, 0))));
  const FontBlob at_limit = zero_font(kMaxFontBytes);
  const auto admitted = sanitize_font_blob(at_limit);
  ASSERT_TRUE(admitted);
  EXPECT_EQ(admitted->id(), at_limit.id());
  EXPECT_FALSE(sanitize_font_blob(zero_font(kMaxFontBytes + 1)));
  for (const char* t : {"wOFF", "wOF2", "%!PS"}) {
    Bytes b = font_file({FaceSpec{}}, false);
    std::memcpy(b.data(), t, 4);
    EXPECT_FALSE(sanitize_font_blob(FontBlob::make(b))) << t;
  }
}

TEST(SanitizeFontBlob, VariationAxes) {
  const FontBlob ok = FontBlob::make(font_file({FaceSpec{{}, {}, 4096}}, false));
  EXPECT_EQ(sanitize_font_blob(ok)->id(), ok.id());
  EXPECT_FALSE(sanitize_font_blob(FontBlob::make(font_file({FaceSpec{{}, {}, 4097}}, false))));
  // Summed over a collection's faces.
  EXPECT_FALSE(sanitize_font_blob(
      FontBlob::make(font_file({FaceSpec{{}, {}, 2048}, FaceSpec{{}, {}, 2049}}, true))));
}

TEST(SanitizeFontBlob, CollectionsAreRepairedOrRejected) {
  const Bytes three = font_file({FaceSpec{}, FaceSpec{}, FaceSpec{}}, true);
  const FontBlob distinct = FontBlob::make(three);
  EXPECT_EQ(sanitize_font_blob(distinct)->id(), distinct.id());

  Bytes twice = three;
  std::memcpy(&twice[20], &twice[16], 4);  // third offset = second
  const auto repaired = sanitize_font_blob(FontBlob::make(twice));
  ASSERT_TRUE(repaired);
  EXPECT_EQ(be32(repaired->bytes(), 8), 2u);
  EXPECT_EQ(be32(repaired->bytes(), 12), be32(three, 12));
  EXPECT_EQ(be32(repaired->bytes(), 16), be32(three, 16));
  EXPECT_EQ(be32(repaired->bytes(), 20), be32(three, 16));  // later entries kept as found

  Bytes none_parse = three;
  for (std::size_t at : {12, 16, 20}) std::memset(&none_parse[at], 0xFF, 4);
  EXPECT_FALSE(sanitize_font_blob(FontBlob::make(none_parse)));
  for (std::uint32_t n : {0u, 257u, 4u}) {
    Bytes b = three;
    b[8] = static_cast<std::uint8_t>(n >> 24);
    b[9] = static_cast<std::uint8_t>(n >> 16);
    b[10] = static_cast<std::uint8_t>(n >> 8);
    b[11] = static_cast<std::uint8_t>(n);
    if (n == 4) b.resize(12 + 4 * 3 + 2);  // the offset table runs past the end
    EXPECT_FALSE(sanitize_font_blob(FontBlob::make(b))) << n;
  }
}

TEST(IsolatedFace, OneFaceOfACollection) {
  const FontBlob single = FontBlob::make(font_file({FaceSpec{}}, false));
  EXPECT_EQ(isolated_face(single, 0)->id(), single.id());
  EXPECT_FALSE(isolated_face(single, 1));
  const Bytes four = font_file({FaceSpec{}, FaceSpec{}, FaceSpec{}, FaceSpec{}}, true);
  const auto third = isolated_face(FontBlob::make(four), 2);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->size(), four.size());
  EXPECT_EQ(be32(third->bytes(), 8), 1u);
  EXPECT_EQ(be32(third->bytes(), 12), be32(four, 20));
  EXPECT_FALSE(isolated_face(FontBlob::make(four), 4));
  EXPECT_FALSE(isolated_face(FontBlob::make(Bytes(11, 0)), 0));
}

Bytes deflate_raw(const Bytes& in) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, in.size()));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(InflateFont, RawDeflateWithinSixteenMebibytes) {
  Bytes font(100000);
  for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<std::uint8_t>(i * 7);
  const Bytes packed = deflate_raw(font);
  EXPECT_EQ(inflate_font(packed), font);
  Bytes damaged = packed;
  damaged.resize(damaged.size() / 2);
  EXPECT_TRUE(inflate_font(damaged).empty());
  EXPECT_EQ(inflate_font(deflate_raw(Bytes(kMaxInflatedBytes, 1))).size(), kMaxInflatedBytes);
  EXPECT_TRUE(inflate_font(deflate_raw(Bytes(kMaxInflatedBytes + 1, 1))).empty());
}

TEST(FontBlob, IdentifiersAreFreshAndShared) {
  const FontBlob a = FontBlob::make({1, 2, 3});
  const FontBlob b = FontBlob::make({1, 2, 3});
  EXPECT_NE(a.id(), b.id());
  EXPECT_NE(a.id(), 0u);
  const FontBlob copy = a;
  EXPECT_EQ(copy.id(), a.id());
  EXPECT_EQ(copy.bytes().data(), a.bytes().data());
}

}  // namespace
}  // namespace marblewick_text::fonts
