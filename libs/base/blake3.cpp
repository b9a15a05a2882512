#include "libs/base/blake3.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace marblewick_base {
namespace {

constexpr std::uint32_t kIv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                  0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// Domain flags, one bit each.
constexpr std::uint32_t kChunkStart = 1u << 0;
constexpr std::uint32_t kChunkEnd = 1u << 1;
constexpr std::uint32_t kParent = 1u << 2;
constexpr std::uint32_t kRoot = 1u << 3;

constexpr std::size_t kBlockLength = 64;
constexpr std::size_t kChunkLength = 1024;

// The message word order of the next round, applied between rounds.
constexpr std::uint8_t kPermutation[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};

// The permutation applied r times, one row per round, so that the rounds
// index the block directly instead of shuffling a copy of it.
using Schedule = std::array<std::array<std::uint8_t, 16>, 7>;
constexpr Schedule make_schedule() {
  Schedule schedule{};
  for (std::uint8_t i = 0; i < 16; ++i) schedule[0][i] = i;
  for (int r = 1; r < 7; ++r) {
    for (int i = 0; i < 16; ++i) schedule[r][i] = schedule[r - 1][kPermutation[i]];
  }
  return schedule;
}
constexpr Schedule kSchedule = make_schedule();

using Words8 = std::array<std::uint32_t, 8>;
using Words16 = std::array<std::uint32_t, 16>;

[[gnu::always_inline]] inline void mix(Words16& s, int a, int b, int c, int d, std::uint32_t mx,
                                       std::uint32_t my) {
  s[a] = s[a] + s[b] + mx;
  s[d] = std::rotr(s[d] ^ s[a], 16);
  s[c] = s[c] + s[d];
  s[b] = std::rotr(s[b] ^ s[c], 12);
  s[a] = s[a] + s[b] + my;
  s[d] = std::rotr(s[d] ^ s[a], 8);
  s[c] = s[c] + s[d];
  s[b] = std::rotr(s[b] ^ s[c], 7);
}

[[gnu::always_inline]] inline void round_function(Words16& s, const Words16& m,
                                                  const std::array<std::uint8_t, 16>& order) {
  // Columns, then diagonals.
  mix(s, 0, 4, 8, 12, m[order[0]], m[order[1]]);
  mix(s, 1, 5, 9, 13, m[order[2]], m[order[3]]);
  mix(s, 2, 6, 10, 14, m[order[4]], m[order[5]]);
  mix(s, 3, 7, 11, 15, m[order[6]], m[order[7]]);
  mix(s, 0, 5, 10, 15, m[order[8]], m[order[9]]);
  mix(s, 1, 6, 11, 12, m[order[10]], m[order[11]]);
  mix(s, 2, 7, 8, 13, m[order[12]], m[order[13]]);
  mix(s, 3, 4, 9, 14, m[order[14]], m[order[15]]);
}

// The compression function: seven rounds over the 16-word state, returning
// all 16 output words (the first eight are the chaining value).
Words16 compress(const Words8& cv, const Words16& block, std::uint64_t counter,
                 std::uint32_t block_length, std::uint32_t flags) {
  // State: chaining value, the first half of the IV, counter (low, high), block length, flags.
  Words16 s;
  std::copy(cv.begin(), cv.end(), s.begin());
  std::copy_n(std::begin(kIv), 4, s.begin() + 8);
  s[12] = static_cast<std::uint32_t>(counter);
  s[13] = static_cast<std::uint32_t>(counter >> 32);
  s[14] = block_length;
  s[15] = flags;
  // Fully unrolled, the schedule indices become constants and the state stays
  // in registers (over twice the throughput at -O2).
#pragma GCC unroll 7
  for (const auto& order : kSchedule) round_function(s, block, order);
  for (int i = 0; i < 8; ++i) {
    s[i] ^= s[i + 8];
    s[i + 8] ^= cv[i];
  }
  return s;
}

Words16 block_words(const std::array<std::uint8_t, 64>& bytes) {
  Words16 w;
  for (int i = 0; i < 16; ++i) {
    w[i] = std::uint32_t{bytes[4 * i]} | std::uint32_t{bytes[4 * i + 1]} << 8 |
           std::uint32_t{bytes[4 * i + 2]} << 16 | std::uint32_t{bytes[4 * i + 3]} << 24;
  }
  return w;
}

Words8 first_eight(const Words16& w) {
  Words8 cv;
  std::copy_n(w.begin(), 8, cv.begin());
  return cv;
}

// A node whose compression is deferred: the root must be compressed with the
// ROOT flag, and which node is the root is known only at finalize().
struct Node {
  Words8 cv;
  Words16 block;
  std::uint64_t counter;
  std::uint32_t block_length;
  std::uint32_t flags;

  Words8 chaining_value() const {
    return first_eight(compress(cv, block, counter, block_length, flags));
  }
};

Node parent_node(const Words8& left, const Words8& right) {
  Node node{};
  std::copy(std::begin(kIv), std::end(kIv), node.cv.begin());
  std::copy(left.begin(), left.end(), node.block.begin());
  std::copy(right.begin(), right.end(), node.block.begin() + 8);
  node.counter = 0;
  node.block_length = kBlockLength;
  node.flags = kParent;
  return node;
}

Words8 iv_words() {
  Words8 cv;
  std::copy(std::begin(kIv), std::end(kIv), cv.begin());
  return cv;
}

std::span<const std::byte> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

}  // namespace

Blake3Hasher::Blake3Hasher() : chunk_cv_(iv_words()) {}

Blake3Hasher& Blake3Hasher::update(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    // A full chunk is closed only once more input arrives: until then it may be the root.
    if (chunk_length() == kChunkLength) {
      Node chunk{chunk_cv_, block_words(block_), chunk_counter_, block_length_,
                 kChunkEnd | (blocks_compressed_ == 0 ? kChunkStart : 0)};
      push_chunk_cv(chunk.chaining_value());
      chunk_cv_ = iv_words();
      ++chunk_counter_;
      block_.fill(0);
      block_length_ = 0;
      blocks_compressed_ = 0;
    }
    const std::size_t take = std::min(kChunkLength - chunk_length(), bytes.size());
    update_chunk(bytes.first(take));
    bytes = bytes.subspan(take);
  }
  return *this;
}

Blake3Hasher& Blake3Hasher::update(std::string_view text) { return update(as_bytes(text)); }

void Blake3Hasher::update_chunk(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    if (block_length_ == kBlockLength) {
      const std::uint32_t flags = blocks_compressed_ == 0 ? kChunkStart : 0;
      chunk_cv_ = first_eight(
          compress(chunk_cv_, block_words(block_), chunk_counter_, kBlockLength, flags));
      ++blocks_compressed_;
      block_.fill(0);
      block_length_ = 0;
    }
    const std::size_t take = std::min(kBlockLength - block_length_, bytes.size());
    std::memcpy(block_.data() + block_length_, bytes.data(), take);
    block_length_ += static_cast<std::uint32_t>(take);
    bytes = bytes.subspan(take);
  }
}

// Adds the chaining value of chunk number chunk_counter_ and merges every
// subtree it completes: after n chunks the stack holds one entry per set bit
// of n, so a trailing zero bit of the new count means two equal-sized
// subtrees to join.
void Blake3Hasher::push_chunk_cv(Words cv) {
  std::uint64_t total_chunks = chunk_counter_ + 1;
  while ((total_chunks & 1) == 0) {
    cv = parent_node(stack_[--stack_size_], cv).chaining_value();
    total_chunks >>= 1;
  }
  stack_[stack_size_++] = cv;
}

Blake3Digest Blake3Hasher::finalize() const {
  Node node{chunk_cv_, block_words(block_), chunk_counter_, block_length_,
            kChunkEnd | (blocks_compressed_ == 0 ? kChunkStart : 0)};
  // Fold the current chunk into the completed subtrees, right to left.
  for (std::size_t i = stack_size_; i > 0; --i)
    node = parent_node(stack_[i - 1], node.chaining_value());
  const Words16 out =
      compress(node.cv, node.block, node.counter, node.block_length, node.flags | kRoot);
  Blake3Digest digest;
  for (int i = 0; i < 8; ++i) {
    for (int b = 0; b < 4; ++b) digest[4 * i + b] = static_cast<std::uint8_t>(out[i] >> (8 * b));
  }
  return digest;
}

Blake3Digest blake3(std::span<const std::byte> bytes) {
  return Blake3Hasher().update(bytes).finalize();
}

Blake3Digest blake3(std::string_view text) { return blake3(as_bytes(text)); }

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0f]);
  }
  return text;
}

}  // namespace marblewick_base
