#include "libs/format/store/preview.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace marblewick_format::store {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stands in for the codecs: "PNG w h" for a well-sized image, else the
// codecs' kind of refusal.
std::expected<Bytes, std::string> fake_png(std::uint32_t w, std::uint32_t h,
                                           std::span<const std::uint8_t> rgba) {
  if (rgba.size() != std::uint64_t{w} * h * 4) return std::unexpected("buffer size mismatch");
  const std::string text = "PNG " + std::to_string(w) + " " + std::to_string(h);
  return Bytes(text.begin(), text.end());
}

class StorePreview : public ::testing::Test {
 protected:
  void SetUp() override { set_png_encoder(&fake_png); }
  void TearDown() override { set_png_encoder(nullptr); }
};

PreviewImage image(std::uint32_t w, std::uint32_t h) { return {Bytes(std::size_t{w} * h * 4, 0x80), w, h}; }

std::string text(const Bytes& b) { return {b.begin(), b.end()}; }

TEST_F(StorePreview, ListsWhatTheOptionsCarryInOrder) {
  EXPECT_TRUE(previews({}).value().empty());

  const auto both = previews({.thumbnail = image(2, 1), .composite = image(3, 4)}).value();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].first, "thumb.png");
  EXPECT_EQ(text(both[0].second), "PNG 2 1");
  EXPECT_EQ(both[1].first, "composite/preview.png");
  EXPECT_EQ(text(both[1].second), "PNG 3 4");

  SaveOptions composite_only;
  composite_only.composite = image(1, 1);
  const auto composite = previews(composite_only).value();
  ASSERT_EQ(composite.size(), 1u);
  EXPECT_EQ(composite[0].first, "composite/preview.png");
}

TEST_F(StorePreview, ErrorsAndTheirPrecedence) {
  PreviewImage bad = image(2, 2);
  bad.rgba.pop_back();
  EXPECT_EQ(png(bad).error().message(), "unsupported .mwick feature: preview: buffer size mismatch");

  PreviewImage bad_thumb = image(5, 5);
  bad_thumb.rgba.clear();
  PreviewImage bad_composite = image(9, 9);
  bad_composite.rgba.push_back(0);
  const auto both = previews({.thumbnail = bad_thumb, .composite = bad_composite});
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error(), FormatError::unsupported("preview: buffer size mismatch"));
  const auto composite_only = previews({.thumbnail = image(1, 1), .composite = bad_composite});
  ASSERT_FALSE(composite_only);
  EXPECT_EQ(composite_only.error().kind(), FormatError::Unsupported);

  set_png_encoder(nullptr);
  EXPECT_EQ(png(image(1, 1)).error().message(),
            "unsupported .mwick feature: preview: no PNG encoder is installed");
}

}  // namespace
}  // namespace marblewick_format::store
