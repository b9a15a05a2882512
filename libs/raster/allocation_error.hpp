#pragma once
// The error of every fallible (try_) pixel-storage operation: surfaces,
// tiles, region buffers and read-outs. A value returned in std::expected;
// the plain forms treat the same failures as fatal.

#include <cstdint>
#include <expected>
#include <new>
#include <stdexcept>
#include <string>

namespace marblewick_raster {

class AllocationError {
 public:
  enum class Kind : std::uint8_t { TooLarge, ScratchUnavailable, OutOfMemory };

  // A size or cell count beyond what the operation may ask for.
  static AllocationError too_large() { return {Kind::TooLarge, 0}; }
  // The scratch manager refused or failed to create a block.
  static AllocationError scratch_unavailable() { return {Kind::ScratchUnavailable, 0}; }
  // An allocation of `bytes` (the size of the failed request) failed.
  static AllocationError out_of_memory(std::uint64_t bytes) { return {Kind::OutOfMemory, bytes}; }

  Kind kind() const { return kind_; }
  // The request size of OutOfMemory (0 otherwise).
  std::uint64_t bytes() const { return bytes_; }

  // "requested surface allocation is too large",
  // "scratch storage is unavailable; free space or choose another disk",
  // "not enough memory to allocate {bytes} bytes".
  std::string message() const;

  friend bool operator==(const AllocationError&, const AllocationError&) = default;

 private:
  AllocationError(Kind kind, std::uint64_t bytes) : kind_(kind), bytes_(bytes) {}

  Kind kind_;
  std::uint64_t bytes_;
};

// Buffers at least this large are checked against available memory before
// they are allocated (smaller ones are not worth reading /proc): Linux
// grants almost any allocation and kills the process later.
inline constexpr std::uint64_t kAdmitBytes = std::uint64_t{16} << 20;

// Whether a buffer of `bytes` may be allocated: always below kAdmitBytes,
// else when it fits in available memory.
bool admitted(std::uint64_t bytes);

// How every fallible form allocates: admits `bytes` (the size of the
// request), then calls `allocate`, which sizes a container. A refusal,
// std::bad_alloc or std::length_error is OutOfMemory(bytes).
template <class Allocate>
std::expected<void, AllocationError> try_allocate(std::uint64_t bytes, Allocate&& allocate) {
  if (!admitted(bytes)) return std::unexpected(AllocationError::out_of_memory(bytes));
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    return std::unexpected(AllocationError::out_of_memory(bytes));
  } catch (const std::length_error&) {
    return std::unexpected(AllocationError::out_of_memory(bytes));
  }
  return {};
}

}  // namespace marblewick_raster
