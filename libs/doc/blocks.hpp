#pragma once
// Immutable blocks shared by every copy of the records that hold them: the
// preserved bytes of a PSD file, EXIF, an ICC profile, a layer's XMP packet,
// a layer's rendered fill. A copy of a holder costs one count, never the
// bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace marblewick_doc {

// An immutable byte block. Equal by content; a null block equals only a
// null block.
struct ByteBlock {
  std::shared_ptr<const std::vector<std::uint8_t>> data;

  friend bool operator==(const ByteBlock& a, const ByteBlock& b);
};

// Immutable shared text. Equal by content.
struct SharedText {
  std::shared_ptr<const std::string> text;

  friend bool operator==(const SharedText& a, const SharedText& b);
};

// An optional record that is built whole and never changed in place, held
// out of line so that a holder without one stays small and copies of a
// holder share it. Reads like the optional it stands for and compares by
// content; to change it, assign a new value.
template <typename T>
class SharedValue {
 public:
  SharedValue() = default;
  SharedValue(std::nullopt_t) {}
  SharedValue(T value) : value_(std::make_shared<const T>(std::move(value))) {}

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  void reset() { value_.reset(); }

  friend bool operator==(const SharedValue& a, const SharedValue& b) {
    if (a.value_ == b.value_) return true;
    return a.value_ && b.value_ && *a.value_ == *b.value_;
  }

 private:
  std::shared_ptr<const T> value_;
};

// A PSD tagged block's key ("lfx2", "luni"...) and its data as read.
using PsdBlock = std::pair<std::array<std::uint8_t, 4>, ByteBlock>;

}  // namespace marblewick_doc
