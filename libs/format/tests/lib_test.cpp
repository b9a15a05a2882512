#include "libs/format/lib.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace marblewick_format {
namespace {

using marblewick_base::files::OsError;
using marblewick_base::files::OsErrorKind;

TEST(FormatError, ShownFormOfEachKind) {
  const struct {
    FormatError error;
    FormatError::Kind kind;
    const char* shown;
  } cases[] = {
      {FormatError::corrupt("zip entry `a` has wrong size"), FormatError::Corrupt,
       "corrupt .mwick bundle: zip entry `a` has wrong size"},
      {FormatError::unsupported("zip entry over 4 GiB"), FormatError::Unsupported,
       "unsupported .mwick feature: zip entry over 4 GiB"},
      {FormatError::too_new(3, 1), FormatError::TooNew,
       "bundle written by a newer version (format 3, this build reads up to 1)"},
      {FormatError::too_new(4294967295u, 0), FormatError::TooNew,
       "bundle written by a newer version (format 4294967295, this build reads up to 0)"},
      {FormatError::limit_exceeded("layer groups nested deeper than 100 levels"),
       FormatError::LimitExceeded, "limit exceeded: layer groups nested deeper than 100 levels"},
      {FormatError::non_finite("layers[2].opacity"), FormatError::NonFinite,
       "`layers[2].opacity` is NaN or infinite, which a .mwick manifest cannot hold; reset that "
       "value and save again"},
      {FormatError::io(OsError(OsErrorKind::OutOfMemory, "out of memory")), FormatError::Io,
       "I/O: out of memory"},
      {FormatError::io(OsError::from_errno(ENOENT)), FormatError::Io,
       "I/O: No such file or directory (errno 2)"},
      {FormatError::json("EOF while parsing a value at line 1 column 0"), FormatError::Json,
       "manifest JSON: EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind) << c.shown;
    EXPECT_EQ(c.error.message(), c.shown);
  }
}

TEST(FormatError, KindsKeepTheirOrder) {
  EXPECT_EQ(static_cast<int>(FormatError::Corrupt), 0);
  EXPECT_EQ(static_cast<int>(FormatError::Json), 6);
}

TEST(FormatError, CarriesItsValues) {
  const auto too_new = FormatError::too_new(7, 2);
  EXPECT_EQ(too_new.found(), 7u);
  EXPECT_EQ(too_new.newest(), 2u);
  EXPECT_TRUE(too_new.text().empty());
  EXPECT_EQ(FormatError::non_finite("a.b").text(), "a.b");
  EXPECT_EQ(too_new.os_error(), nullptr);
  const auto io = FormatError::io(OsError::from_errno(EACCES));
  ASSERT_NE(io.os_error(), nullptr);
  EXPECT_EQ(io.os_error()->raw_os_error(), EACCES);
  EXPECT_EQ(io.os_error()->kind(), OsErrorKind::PermissionDenied);
  EXPECT_EQ(FormatError::corrupt("x"), FormatError::corrupt("x"));
  EXPECT_NE(FormatError::corrupt("x"), FormatError::unsupported("x"));
}

}  // namespace
}  // namespace marblewick_format
