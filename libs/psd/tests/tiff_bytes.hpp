#pragma once
// Builds PSD layer data in either byte order from one description, so
// that a test writes a structure once and gets the little-endian and the
// big-endian form to convert between.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/psd/tiff/transcode.hpp"
#include "libs/psd/tiff/transcode/try.hpp"

namespace marblewick_psd::tiff::transcode::tiff_test {

using Bytes = std::vector<std::uint8_t>;

class B {
 public:
  explicit B(bool le) : le_(le) {}

  const Bytes& bytes() const { return b_; }
  bool le() const { return le_; }

  B& n(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (le_ ? i : size - 1 - i);
      b_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return *this;
  }
  B& u8(std::uint8_t v) { return n(v, 1); }
  B& u16(std::uint16_t v) { return n(v, 2); }
  B& i16(std::int16_t v) { return n(static_cast<std::uint16_t>(v), 2); }
  B& i32(std::int32_t v) { return n(static_cast<std::uint32_t>(v), 4); }
  B& u32(std::uint32_t v) { return n(v, 4); }
  B& u64(std::uint64_t v) { return n(v, 8); }
  // A four-character code, reversed in little-endian data.
  B& key(std::string_view k) {
    if (le_) {
      b_.insert(b_.end(), k.rbegin(), k.rend());
    } else {
      b_.insert(b_.end(), k.begin(), k.end());
    }
    return *this;
  }
  // Bytes as stored in both orders.
  B& raw(std::string_view s) {
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }
  B& raw(const Bytes& bytes) {
    b_.insert(b_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  B& zeros(std::size_t count) {
    b_.insert(b_.end(), count, 0);
    return *this;
  }
  B& pascal(std::string_view s, std::size_t align) {
    u8(static_cast<std::uint8_t>(s.size())).raw(s);
    for (std::size_t total = 1 + s.size(); total % align != 0; ++total) b_.push_back(0);
    return *this;
  }
  B& unicode(std::u16string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    for (const char16_t c : s) u16(c);
    return *this;
  }
  // A descriptor id: a code (length 0) for four characters, else text.
  B& id(std::string_view s) {
    if (s.size() == 4) return u32(0).key(s);
    return u32(static_cast<std::uint32_t>(s.size())).raw(s);
  }
  // A region whose length (of `field` bytes, counting itself when asked)
  // is what `body` writes.
  B& region(const std::function<void(B&)>& body, int field = 4, bool counts_itself = false) {
    B inner(le_);
    body(inner);
    n(inner.b_.size() + (counts_itself ? 4 : 0), field);
    return raw(inner.b_);
  }

 private:
  bool le_;
  Bytes b_;
};

using Build = std::function<void(B&)>;
using Op = std::function<Status(Tx&)>;

inline Bytes build(const Build& f, bool le) {
  B b(le);
  f(b);
  return b.bytes();
}

// Runs `op` on a transcoder over `input`, copies what it left, and gives
// the output (and the warnings through `warnings`).
inline PsdResult<Bytes> run(const Bytes& input, bool from_le, bool to_le, const Op& op,
                            bool psb = false, std::vector<std::string>* warnings = nullptr) {
  Tx tx(input, from_le, to_le, psb);
  if (auto ok = op(tx); !ok) return std::unexpected(ok.error());
  tx.rest();
  if (warnings) *warnings = tx.warnings;
  return tx.out;
}

// The structure written by `f` converts little → big and big → little into
// its other form, and to itself between equal orders.
inline void expect_converts(const Build& f, const Op& op, bool psb = false) {
  const Bytes le = build(f, true);
  const Bytes be = build(f, false);
  for (const auto& [from_le, to_le] : {std::pair{true, false}, {false, true}, {true, true},
                                       {false, false}}) {
    SCOPED_TRACE(::testing::Message() << "from_le " << from_le << " to_le " << to_le);
    const auto out = run(from_le ? le : be, from_le, to_le, op, psb);
    ASSERT_TRUE(out.has_value()) << out.error().message();
    EXPECT_EQ(*out, to_le ? le : be);
  }
}

}  // namespace marblewick_psd::tiff::transcode::tiff_test
