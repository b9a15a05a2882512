#include "libs/format/manifest/document.hpp"
#include "libs/format/store/load_checks.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace marblewick_format::store {
namespace {

TEST(StoreLoadChecks, FormatVersions) {
  const struct {
    const char* root;
    std::optional<FormatError> error;
  } cases[] = {
      {R"({"format_version": 1, "document": {}})", std::nullopt},
      {R"({"format_version": 1.0})", FormatError::corrupt("manifest has no format_version")},
      {R"({"format_version": -1})", FormatError::corrupt("manifest has no format_version")},
      {R"({"format_version": "1"})", FormatError::corrupt("manifest has no format_version")},
      {R"({"format_version": null})", FormatError::corrupt("manifest has no format_version")},
      {R"({"format_version": 1e30})", FormatError::corrupt("manifest has no format_version")},
      {R"({"format": 1})", FormatError::corrupt("manifest has no format_version")},
      {R"([1])", FormatError::corrupt("manifest has no format_version")},
      {R"(1)", FormatError::corrupt("manifest has no format_version")},
      {R"({"format_version": 0})", FormatError::corrupt("format_version 0 is invalid")},
      {R"({"format_version": 2})", FormatError::too_new(2, 1)},
      {R"({"format_version": 4294967295})", FormatError::too_new(4294967295u, 1)},
      {R"({"format_version": 4294967296})", FormatError::corrupt("format_version out of range")},
      {R"({"format_version": 4294967297})", FormatError::corrupt("format_version out of range")},
      {R"({"format_version": 18446744073709551615})",
       FormatError::corrupt("format_version out of range")},
  };
  for (const auto& c : cases) {
    const auto checked = manifest::check_format_version(nlohmann::json::parse(c.root));
    if (c.error) {
      ASSERT_FALSE(checked) << c.root;
      EXPECT_EQ(checked.error(), *c.error) << c.root;
    } else {
      EXPECT_TRUE(checked) << c.root;
    }
  }
  EXPECT_EQ(FormatError::too_new(2, 1).message(),
            "bundle written by a newer version (format 2, this build reads up to 1)");
}

TEST(StoreLoadChecks, Canvas) {
  LoadLimits limits;
  const struct {
    std::uint32_t w, h;
    std::string message;
  } cases[] = {
      {1, 1, ""},
      {300000, 300000, ""},
      {0, 100, "corrupt .mwick bundle: canvas size 0x100 is empty"},
      {100, 0, "corrupt .mwick bundle: canvas size 100x0 is empty"},
      {300001, 1, "limit exceeded: canvas 300001x1 exceeds 300000 pixels per side"},
      {1, 300001, "limit exceeded: canvas 1x300001 exceeds 300000 pixels per side"},
  };
  for (const auto& c : cases) {
    const auto checked = check_canvas(c.w, c.h, limits);
    if (c.message.empty()) {
      EXPECT_TRUE(checked) << c.w << "x" << c.h;
    } else {
      EXPECT_EQ(checked.error().message(), c.message);
    }
  }
  limits.max_pixels = 999;
  EXPECT_TRUE(check_canvas(999, 1, limits));
  EXPECT_EQ(check_canvas(100, 10, limits).error().message(),
            "limit exceeded: canvas 100x10 exceeds 999 pixels");
  // The product is taken in 64 bits.
  limits = LoadLimits{};
  limits.max_side = 4294967295u;
  EXPECT_EQ(check_canvas(4294967295u, 4294967295u, limits).error().kind(), FormatError::LimitExceeded);
}

}  // namespace
}  // namespace marblewick_format::store
