#pragma once
// The native document format's root types: the one error value that every
// operation of the format returns, the options of saves and loads, and the
// one-call save, load and recognition. A short face; the format's other
// parts live in headers named after what they hold (store.hpp, zip.hpp,
// read.hpp, atomic.hpp).

#include "libs/base/files/os_error.hpp"
#include "libs/format/options.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace marblewick_doc {
struct Document;
}

namespace marblewick_format {

// The error of every operation of the native format: a kind and what it
// carries. `message()` is the text the user reads, shown unchanged by the
// recovery services, automation, the import dispatch and the history
// commands.
class FormatError {
 public:
  // In this order; the values are stable.
  enum Kind : std::uint8_t { Corrupt, Unsupported, TooNew, LimitExceeded, NonFinite, Io, Json };

  static FormatError corrupt(std::string text) { return FormatError(Corrupt, std::move(text)); }
  static FormatError unsupported(std::string text) {
    return FormatError(Unsupported, std::move(text));
  }
  // `found`: the format number of the file; `newest`: the newest this build reads.
  static FormatError too_new(std::uint32_t found, std::uint32_t newest) {
    FormatError e(TooNew, {});
    e.found_ = found;
    e.newest_ = newest;
    return e;
  }
  static FormatError limit_exceeded(std::string text) {
    return FormatError(LimitExceeded, std::move(text));
  }
  // `path`: the field path of the non-finite number ("layers[2].opacity").
  static FormatError non_finite(std::string path) { return FormatError(NonFinite, std::move(path)); }
  // An operating-system error, or a kind with a message of our own
  // (OutOfMemory, "out of memory").
  static FormatError io(marblewick_base::files::OsError error) {
    FormatError e(Io, error.message());
    e.os_error_ = std::move(error);
    return e;
  }
  // `description`: the JSON reader's or writer's message.
  static FormatError json(std::string description) {
    return FormatError(Json, std::move(description));
  }

  Kind kind() const noexcept { return kind_; }
  // What the kind carries as text: the message of Corrupt, Unsupported and
  // LimitExceeded, the path of NonFinite, the description of the Io and Json
  // errors; empty for TooNew.
  const std::string& text() const noexcept { return text_; }
  // Io's error; null for the other kinds.
  const marblewick_base::files::OsError* os_error() const noexcept {
    return os_error_ ? &*os_error_ : nullptr;
  }
  // TooNew's format numbers; 0 for the other kinds.
  std::uint32_t found() const noexcept { return found_; }
  std::uint32_t newest() const noexcept { return newest_; }

  // "corrupt .mwick bundle: {}", "unsupported .mwick feature: {}",
  // "bundle written by a newer version (format {}, this build reads up to
  // {})", "limit exceeded: {}", "`{}` is NaN or infinite, which a .mwick
  // manifest cannot hold; reset that value and save again", "I/O: {}",
  // "manifest JSON: {}".
  std::string message() const;

  bool operator==(const FormatError&) const = default;

 private:
  FormatError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
  std::uint32_t found_ = 0;
  std::uint32_t newest_ = 0;
  std::optional<marblewick_base::files::OsError> os_error_;
};

// The document as a native file in ZIP form, made with a fresh writer and
// then dropped: for callers without a long-lived writer (smart-object
// contents, an export without a cache).
std::expected<std::vector<std::uint8_t>, FormatError> save_to_bytes(
    const marblewick_doc::Document& document, const SaveOptions& options);

// Opens the native document at `path`: a folder bundle when the path is a
// folder (links followed), else a file in ZIP form read whole.
std::expected<marblewick_doc::Document, FormatError> load_path_with(
    const std::filesystem::path& path, const LoadLimits& limits);

// Whether the bytes are a native file: a ZIP whose first entry is
// manifest.json, or any readable ZIP with an entry of that name.
bool is_mwick(std::span<const std::uint8_t> bytes);

}  // namespace marblewick_format
