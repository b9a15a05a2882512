// The part of the binary property list format ("bplist00") that finding the
// preferred language needs: trailer, offset table, integer counts, ASCII
// and UTF-16 strings, arrays and the top dictionary. Every offset, count and
// reference goes through the checked reader.

#include "libs/text/tables/bytes.hpp"
#include "libs/text/tables/cjk.hpp"

#include "libs/base/utf16.hpp"
#include "libs/base/utf8.hpp"

#include <cstring>

namespace marblewick_text::cjk {

namespace {

constexpr std::uint8_t kAscii = 0x5, kUtf16 = 0x6, kArray = 0xA, kDict = 0xD;

struct Header {
  std::uint8_t type = 0;
  std::uint64_t count = 0;
  std::uint64_t content = 0;  // offset of the first byte after the marker and count
};

class Plist {
 public:
  explicit Plist(std::span<const std::uint8_t> data) : b_(data) {}

  bool read_trailer() {
    const std::uint64_t n = b_.size();
    offset_size_ = *b_.u8(n - 26);
    ref_size_ = *b_.u8(n - 25);
    object_count_ = *b_.uint(n - 24, 8);
    top_ = *b_.uint(n - 16, 8);
    table_ = *b_.uint(n - 8, 8);
    return offset_size_ >= 1 && offset_size_ <= 8 && ref_size_ >= 1 && ref_size_ <= 8 &&
           object_count_ <= n && top_ < object_count_;
  }

  std::uint64_t top() const { return top_; }

  std::optional<Header> header(std::uint64_t index) const {
    if (index >= object_count_) return std::nullopt;
    const auto entry = element_offset(table_, index, offset_size_);
    if (!entry) return std::nullopt;
    const auto offset = b_.uint(*entry, offset_size_);
    if (!offset || *offset >= b_.size()) return std::nullopt;
    const std::uint8_t marker = *b_.u8(*offset);
    Header h{static_cast<std::uint8_t>(marker >> 4), marker & 0x0Fu, *offset + 1};
    const bool sized = h.type == kAscii || h.type == kUtf16 || h.type == kArray || h.type == kDict;
    if (h.count == 0xF && sized) {
      const auto int_marker = b_.u8(h.content);
      if (!int_marker || (*int_marker >> 4) != 0x1) return std::nullopt;
      const std::uint64_t width = std::uint64_t{1} << (*int_marker & 0x0F);
      const std::uint64_t start = h.content + 1;
      if (!b_.holds(start, width)) return std::nullopt;
      // Longer integers give their last 8 bytes.
      const std::uint64_t read = width > 8 ? 8 : width;
      h.count = *b_.uint(start + (width - read), static_cast<unsigned>(read));
      h.content = start + width;
    }
    return h;
  }

  // The object reference at content + position × reference size.
  std::optional<std::uint64_t> ref(std::uint64_t content, std::uint64_t position) const {
    const auto at = element_offset(content, position, ref_size_);
    if (!at) return std::nullopt;
    return b_.uint(*at, ref_size_);
  }

  std::optional<std::string> string(std::uint64_t index) const {
    const auto h = header(index);
    if (!h) return std::nullopt;
    if (h->type == kAscii) {
      const auto bytes = b_.slice(h->content, h->count);
      if (!bytes) return std::nullopt;
      return marblewick_base::to_valid_utf8(*bytes);
    }
    if (h->type == kUtf16) {
      const auto length = element_offset(0, h->count, 2);
      if (!length) return std::nullopt;
      const auto bytes = b_.slice(h->content, *length);
      if (!bytes) return std::nullopt;
      std::vector<std::uint16_t> units(h->count);
      for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<std::uint16_t>(((*bytes)[2 * i] << 8) | (*bytes)[2 * i + 1]);
      }
      return marblewick_base::utf16_to_utf8_lossy(units);
    }
    return std::nullopt;
  }

 private:
  BeBytes b_;
  unsigned offset_size_ = 0;
  unsigned ref_size_ = 0;
  std::uint64_t object_count_ = 0;
  std::uint64_t top_ = 0;
  std::uint64_t table_ = 0;
};

}  // namespace

std::optional<std::string> bplist_first_language(std::span<const std::uint8_t> data) {
  if (data.size() < 40 || std::memcmp(data.data(), "bplist00", 8) != 0) return std::nullopt;
  Plist plist(data);
  if (!plist.read_trailer()) return std::nullopt;
  const auto top = plist.header(plist.top());
  if (!top || top->type != kDict || top->count == 0) return std::nullopt;
  for (std::uint64_t i = 0; i < top->count; ++i) {
    const auto key_ref = plist.ref(top->content, i);
    if (!key_ref) return std::nullopt;
    const auto key = plist.string(*key_ref);
    if (!key || *key != "AppleLanguages") continue;
    // The search ends at this key, whatever its value holds.
    const auto value_pos = element_offset(top->count, i, 1);
    if (!value_pos) return std::nullopt;
    const auto value_ref = plist.ref(top->content, *value_pos);
    if (!value_ref) return std::nullopt;
    const auto array = plist.header(*value_ref);
    if (!array || array->type != kArray || array->count == 0) return std::nullopt;
    const auto first = plist.ref(array->content, 0);
    if (!first) return std::nullopt;
    auto language = plist.string(*first);
    if (!language || language->empty()) return std::nullopt;
    return language;
  }
  return std::nullopt;
}

}  // namespace marblewick_text::cjk
