#pragma once
// The finite-number check: a manifest.json can hold no NaN and no infinite
// number, so the writer walks the records before writing them and the reader
// walks them again after reading (a number too large for a 32-bit field reads
// as infinity). The walk is the record layer's number walker, which visits
// exactly what the JSON writer writes, in the same order, and builds the
// field path ("document.layers[0].content.children[1].mask.density",
// "subpaths[1].knots[2].out_ctrl.y"; map keys as their JSON string bodies).
// The first number that is not finite ends the walk.

#include "libs/base/json/entry.hpp"
#include "libs/format/lib.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace marblewick_format::finite {

// Why the check failed.
struct FiniteError {
  enum Kind : std::uint8_t {
    // `text` is the path of the first NaN or infinite number, leading dots
    // removed.
    NonFiniteAt,
    // `text` is a failure raised by a record's own walk, carried upward
    // unchanged; the check never raises one itself.
    Message,
  };

  Kind kind;
  std::string text;

  bool operator==(const FiniteError&) const = default;
};

class Check {
 public:
  // The test of one number at `path` (`float` is a keyword, hence the
  // underscore): nothing when it is finite, else NonFiniteAt with every "."
  // at the start of the path removed; nothing else is trimmed.
  static std::expected<void, FiniteError> float_(std::string path, bool finite);

  // The walker's visit: tests 32- and 64-bit floats, passes integers.
  static std::optional<std::string> number(std::string_view path,
                                           const marblewick_base::json::Number& number);
};

// Walks a whole record (the manifest, or any record with JSON entry points)
// in writing order and stops at the first number that is not finite.
template <typename T>
std::expected<void, FiniteError> check(const T& record) {
  std::optional<std::string> path = marblewick_base::json::walk_numbers(record, Check::number);
  if (!path) return {};
  return std::unexpected(FiniteError{FiniteError::NonFiniteAt, std::move(*path)});
}

// The save's failure: NonFinite with the path, or Unsupported "manifest: {}"
// around a record's message. Nothing may be written after either.
FormatError save_error(const FiniteError& error);

// The load's failure: Corrupt "`{}` is out of range" with the path; a
// record's message is not acted on (nothing), the manifest is accepted.
std::optional<FormatError> load_error(const FiniteError& error);

}  // namespace marblewick_format::finite
