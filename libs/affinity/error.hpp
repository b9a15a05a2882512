#pragma once
// The one error of the AF reader: a kind and a fixed text. The texts are
// string literals from the readers' own tables, never composed at run time,
// so an Error is two words and copies for free.

#include <cstdint>
#include <string>
#include <string_view>

namespace marblewick_affinity {

enum class ErrorKind : std::uint8_t {
  Damaged,      // the file is malformed
  Unsupported,  // a valid file that uses something this reader does not handle
  Limit,        // a safety limit was passed
};

struct Error {
  ErrorKind kind = ErrorKind::Damaged;
  std::string_view text;  // a string literal

  static constexpr Error damaged(std::string_view text) { return {ErrorKind::Damaged, text}; }
  static constexpr Error unsupported(std::string_view text) { return {ErrorKind::Unsupported, text}; }
  static constexpr Error limit(std::string_view text) { return {ErrorKind::Limit, text}; }

  // "damaged AF file: {}", "unsupported AF file: {}" or
  // "AF file exceeds a safety limit: {}".
  std::string message() const;

  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace marblewick_affinity
