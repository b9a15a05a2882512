#pragma once
// The one error value of camera raw identification, decoding and
// development: four kinds, three carrying a text, each with a fixed display
// form. The decoders choose the words; `ExceedsLimits` comes only from the
// size checks.

#include <string>
#include <utility>

namespace marblewick_raw::error {

class RawError {
 public:
  enum class Kind : unsigned char { NotRaw, Unsupported, Malformed, ExceedsLimits };

  static RawError not_raw() { return RawError(Kind::NotRaw, {}); }
  static RawError unsupported(std::string text) { return RawError(Kind::Unsupported, std::move(text)); }
  static RawError malformed(std::string text) { return RawError(Kind::Malformed, std::move(text)); }
  static RawError exceeds_limits(std::string text) {
    return RawError(Kind::ExceedsLimits, std::move(text));
  }

  Kind kind() const { return kind_; }
  // The carried text; empty for NotRaw.
  const std::string& text() const { return text_; }
  // "not a camera raw file", "unsupported camera raw: {}", "malformed camera
  // raw: {}" or "camera raw exceeds limits: {}".
  std::string message() const;

  friend bool operator==(const RawError&, const RawError&) = default;

 private:
  RawError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

}  // namespace marblewick_raw::error

namespace marblewick_raw {
using error::RawError;
}  // namespace marblewick_raw
