#pragma once
// The one bounded accessor over borrowed file bytes. Positions and lengths
// are unsigned 64-bit; a read succeeds only when position + length neither
// overflows nor passes the end, otherwise it gives nothing. Every decoder
// reads its input through this view.

#include <cstdint>
#include <optional>
#include <span>

namespace marblewick_raw {

class ByteView {
 public:
  ByteView() = default;
  explicit ByteView(std::span<const std::uint8_t> data) : data_(data) {}

  std::span<const std::uint8_t> data() const { return data_; }
  std::uint64_t size() const { return data_.size(); }

  // Whether [pos, pos + len) lies wholly inside the bytes.
  bool contains(std::uint64_t pos, std::uint64_t len) const {
    return pos <= data_.size() && len <= data_.size() - pos;
  }
  // The bytes [pos, pos + len), or nothing when they do not lie inside.
  std::optional<std::span<const std::uint8_t>> range(std::uint64_t pos, std::uint64_t len) const {
    if (!contains(pos, len)) return std::nullopt;
    return data_.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(len));
  }
  // The bytes of [pos, pos + len) that lie inside (possibly fewer, possibly none).
  std::span<const std::uint8_t> clipped(std::uint64_t pos, std::uint64_t len) const {
    if (pos >= data_.size()) return {};
    const std::uint64_t n = len < data_.size() - pos ? len : data_.size() - pos;
    return data_.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(n));
  }

  std::optional<std::uint8_t> u8(std::uint64_t pos) const {
    if (pos >= data_.size()) return std::nullopt;
    return data_[static_cast<std::size_t>(pos)];
  }
  std::optional<std::uint16_t> u16(std::uint64_t pos, bool little_endian) const {
    auto r = range(pos, 2);
    if (!r) return std::nullopt;
    const auto& b = *r;
    return little_endian ? static_cast<std::uint16_t>(b[0] | b[1] << 8)
                         : static_cast<std::uint16_t>(b[1] | b[0] << 8);
  }
  std::optional<std::uint32_t> u32(std::uint64_t pos, bool little_endian) const {
    auto r = range(pos, 4);
    if (!r) return std::nullopt;
    const auto& b = *r;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t byte = little_endian ? b[3 - i] : b[i];
      v = v << 8 | byte;
    }
    return v;
  }
  std::optional<std::uint64_t> u64(std::uint64_t pos, bool little_endian) const {
    auto r = range(pos, 8);
    if (!r) return std::nullopt;
    const auto& b = *r;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
      const std::uint64_t byte = little_endian ? b[7 - i] : b[i];
      v = v << 8 | byte;
    }
    return v;
  }

 private:
  std::span<const std::uint8_t> data_;
};

}  // namespace marblewick_raw
