#pragma once
// BLAKE3 (unkeyed hash mode, 32-byte output), a small portable implementation
// written from the published algorithm description: one compression function,
// 1024-byte chunks of 64-byte blocks, and a binary tree of parent nodes
// merged with a stack of chaining values. No SIMD and no threads; it is checked
// against the b3sum tool's output at the chunk and block edges.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace marblewick_base {

using Blake3Digest = std::array<std::uint8_t, 32>;

Blake3Digest blake3(std::span<const std::byte> bytes);
Blake3Digest blake3(std::string_view text);

// Streaming form: any split of the input into update() calls gives the same
// finalize() as the one-shot function over the concatenation.
class Blake3Hasher {
 public:
  Blake3Hasher();

  Blake3Hasher& update(std::span<const std::byte> bytes);
  Blake3Hasher& update(std::string_view text);

  // The digest of everything so far; the hasher is left unchanged, so more
  // input may follow and be finalized again.
  Blake3Digest finalize() const;

 private:
  using Words = std::array<std::uint32_t, 8>;

  void update_chunk(std::span<const std::byte> bytes);
  void push_chunk_cv(Words cv);
  std::size_t chunk_length() const { return std::size_t{blocks_compressed_} * 64 + block_length_; }

  // The chunk being filled. Its last block is held back uncompressed until
  // more input shows it is not the last, since the last one carries other flags.
  Words chunk_cv_;
  std::uint64_t chunk_counter_ = 0;  // index of the current chunk in the input
  std::array<std::uint8_t, 64> block_{};
  std::uint32_t block_length_ = 0;       // 0..64 bytes held in block_
  std::uint32_t blocks_compressed_ = 0;  // 0..15 full blocks already folded into chunk_cv_

  // Chaining values of completed subtrees, largest first; at most one per bit
  // of a 64-bit chunk count (2^64 bytes / 1024 = 2^54 chunks).
  std::array<Words, 54> stack_;
  std::size_t stack_size_ = 0;
};

// Lowercase hexadecimal, two digits per byte ("af1349b9…"), as b3sum prints.
std::string hex_lower(std::span<const std::uint8_t> bytes);

}  // namespace marblewick_base
