#include "libs/psd/error.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace marblewick_psd::error {
namespace {

TEST(PsdError, DisplaysEachKind) {
  struct Case {
    PsdError error;
    PsdError::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {PsdError::unexpected_eof(10, 2), PsdError::UnexpectedEof,
       "unexpected end of data at offset 10 (needed 2 more bytes)"},
      {PsdError::invalid_signature({56, 66, 80, 83}, "8BIM"), PsdError::InvalidSignature,
       "invalid signature [56, 66, 80, 83], expected 8BIM"},
      {PsdError::unsupported_version(3), PsdError::UnsupportedVersion,
       "unsupported file version 3"},
      {PsdError::limit(Limit::LayerDimensions), PsdError::LimitExceeded,
       "limit exceeded: layer dimensions exceed 300000"},
      {PsdError::invalid("rectangle has negative size"), PsdError::InvalidData,
       "invalid data: rectangle has negative size"},
      {PsdError::decompression_failed("deflate decompression error: x"),
       PsdError::DecompressionFailed, "decompression failed: deflate decompression error: x"},
      {PsdError::unsupported("compression method 9"), PsdError::Unsupported,
       "unsupported: compression method 9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(c.error.message(), c.message);
  }
}

TEST(PsdError, LimitsAreTypedBesideTheirText) {
  const PsdError e = PsdError::limit(Limit::AbrSamplesTotalBytes);
  EXPECT_EQ(e.limit_id(), Limit::AbrSamplesTotalBytes);
  EXPECT_EQ(e.text(), "abr samples exceed MAX_TOTAL_BYTES");
  EXPECT_EQ(PsdError::invalid("abr samples exceed MAX_TOTAL_BYTES").limit_id(), std::nullopt);
  // Every limit has a text of its own.
  std::set<std::string_view> texts;
  for (int i = 0; i <= static_cast<int>(Limit::TooManyContourPoints); ++i) {
    const std::string_view text = limit_text(static_cast<Limit>(i));
    EXPECT_NE(text, "unknown limit") << i;
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
}

}  // namespace
}  // namespace marblewick_psd::error
