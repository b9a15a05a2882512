#pragma once
// The colour engine's root types: the rendering intent and the one error
// value that every profile and transform operation returns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marblewick_cms {

// A rendering intent, numbered as in the ICC header. `Intent::Perceptual`
// and the other values convert to Intent; switch on an Intent directly.
class Intent {
 public:
  enum Value : std::uint8_t {
    Perceptual = 0,
    RelativeColorimetric = 1,  // media-relative colorimetric
    Saturation = 2,
    AbsoluteColorimetric = 3,  // ICC-absolute colorimetric
  };

  constexpr Intent() noexcept = default;
  constexpr Intent(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }

  // The ICC number, 0 to 3.
  constexpr std::uint8_t number() const noexcept { return value_; }

  // An intent from settings and command parameters: ASCII capitals are
  // lower-cased, then everything but ASCII letters and digits is dropped, and
  // what remains must be a digit 0 to 3 or one of the intent words
  // ("relative colorimetric", "Relative-Colorimetric", "relative" and
  // "colorimetric" all name relative colorimetric). None otherwise.
  static std::optional<Intent> parse(std::string_view text);

 private:
  Value value_ = Perceptual;
};

// The error value of the colour engine: a kind and, for Invalid and
// Unsupported, a detail text. `message()` is the finished English text.
class CmsError {
 public:
  enum Kind : std::uint8_t { Truncated, NotIcc, Invalid, Unsupported };

  static CmsError truncated() { return CmsError(Truncated, {}); }
  static CmsError not_icc() { return CmsError(NotIcc, {}); }
  static CmsError invalid(std::string detail) { return CmsError(Invalid, std::move(detail)); }
  static CmsError unsupported(std::string detail) {
    return CmsError(Unsupported, std::move(detail));
  }

  Kind kind() const noexcept { return kind_; }
  // Empty for Truncated and NotIcc.
  const std::string& detail() const noexcept { return detail_; }

  // "ICC profile is truncated", "not an ICC profile (missing 'acsp'
  // signature)", "invalid ICC profile: {detail}",
  // "unsupported ICC feature: {detail}".
  std::string message() const;

  bool operator==(const CmsError&) const = default;

 private:
  CmsError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace marblewick_cms
