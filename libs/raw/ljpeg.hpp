#pragma once
// Lossless JPEG (process 14: SOF3, Huffman coded) as raw files store their
// sensor data: one frame, one interleaved scan of up to four components
// without subsampling, precision 2..16, predictors 1..7, a point transform
// and restart intervals of whole rows.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "libs/raw/error.hpp"

namespace marblewick_raw::ljpeg {

// One decoding table built from a DHT definition.
struct Huffman {
  // Per 13-bit prefix: code length x 256 + symbol for codes up to 13 bits;
  // 0 for a longer code.
  std::array<std::uint16_t, 8192> codes{};
  // Per 13-bit prefix: total bits (low byte) + 256 x signed difference when
  // code and extra bits fit in 13 bits; 0 otherwise.
  std::array<std::int32_t, 8192> diffs{};
  // Largest and smallest code and first-symbol index of lengths 14..16
  // (index 0..2); largest -1 when the length has no code.
  std::array<std::int32_t, 3> max_code{-1, -1, -1};
  std::array<std::int32_t, 3> min_code{};
  std::array<std::int32_t, 3> first_symbol{};
  std::vector<std::uint8_t> symbols;  // in definition order

  // From the 16 code counts and the symbols; "bad Huffman table" for 0 or
  // more than 256 symbols, "Huffman code overflow" for counts that do not
  // fit.
  static std::expected<Huffman, RawError> build(std::span<const std::uint8_t, 16> counts,
                                                std::span<const std::uint8_t> symbols);
};

// The bit reader over one entropy-coded segment.
class Bits {
 public:
  explicit Bits(std::span<const std::uint8_t> data) : data_(data) {}

  // Tops the buffer up: eight bytes at once when none is 0xFF, else byte by
  // byte, unstuffing FF 00; a marker or the end feeds counted zero bytes.
  void refill();
  std::expected<std::int32_t, RawError> diff(const Huffman& table);
  // Moves past the next RSTn marker and empties the buffer.
  std::expected<void, RawError> restart();

  std::uint64_t zeros_fed() const { return zeros_fed_; }
  bool ended() const { return ended_; }
  std::uint32_t bit_count() const { return bit_count_; }
  // The next n (1..32) bits, refilling first when fewer are buffered.
  std::uint32_t take(unsigned n);

 private:
  void feed(std::uint8_t byte);
  void consume(unsigned n) {
    bit_buf_ = n >= 64 ? 0 : bit_buf_ << n;
    bit_count_ -= n;
  }

  std::span<const std::uint8_t> data_;
  std::uint64_t pos_ = 0;
  std::uint64_t bit_buf_ = 0;
  std::uint32_t bit_count_ = 0;
  std::uint64_t zeros_fed_ = 0;
  bool ended_ = false;
};

// A parsed stream, up to and including its first SOS.
struct Frame {
  std::vector<Huffman> tables;  // one per component, in component order
  std::span<const std::uint8_t> scan;  // from the end of SOS to the end of input
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t components = 0;
  std::uint8_t precision = 0;
  std::uint32_t restart_interval = 0;  // in pixels; 0 for none
  std::uint8_t predictor = 0;
  std::uint8_t point_transform = 0;
};

struct Decoded {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t components = 0;
  std::vector<std::uint16_t> samples;  // row by row, components interleaved
};

std::expected<Frame, RawError> parse(std::span<const std::uint8_t> stream);
// Refuses frames of more than `max_samples` samples before allocating.
std::expected<Decoded, RawError> decode(std::span<const std::uint8_t> stream, std::uint64_t max_samples);

}  // namespace marblewick_raw::ljpeg
