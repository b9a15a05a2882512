#pragma once
// The scratch library's error: a value, never thrown. Each kind has one user
// message; the interface shows it as is.

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace zelvo_scratch {

class Error {
 public:
  enum class Kind : std::uint8_t { Io, Full, Damaged, OutOfMemory, Unavailable };

  // The system error's own text.
  static Error io(std::string text);
  static Error full();
  // `reason` is a short check name such as "pixel checksum".
  static Error damaged(std::string reason);
  static Error out_of_memory(std::uint64_t bytes);
  static Error unavailable(std::string text);
  // An operating-system input/output error becomes Io carrying its own text.
  static Error from_system(std::error_code code);
  static Error from_errno(int error_number);

  Kind kind() const { return kind_; }
  // The carried text of Io, Damaged and Unavailable (empty otherwise).
  const std::string& text() const { return text_; }
  // The byte count of OutOfMemory (0 otherwise).
  std::uint64_t bytes() const { return bytes_; }

  std::string message() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(Kind kind, std::string text, std::uint64_t bytes)
      : kind_(kind), text_(std::move(text)), bytes_(bytes) {}

  Kind kind_;
  std::string text_;
  std::uint64_t bytes_;
};

}  // namespace zelvo_scratch
