#pragma once
// Object streams written byte by byte for the tests, as the format lays
// them out: little-endian numbers, tags stored as little-endian 32-bit
// values of their reading-order code.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "libs/affinity/stream.hpp"

namespace marblewick_affinity::testing {

class StreamWriter {
 public:
  // The head of a stream of `version` with the root class `root`.
  explicit StreamWriter(std::uint16_t version = 1, const char (&root)[5] = "Root") {
    raw({0x00, 0xFF, 0x4B, 0x53});
    n(version, 2);
    tag(root);
    n(0, 2);
    if (version == 2) n(0, 4);
  }

  StreamWriter& n(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b_.push_back(std::byte(v >> (8 * i)));
    return *this;
  }
  StreamWriter& tag(const char (&name)[5]) { return n(stream::tag(name), 4); }
  StreamWriter& raw(std::initializer_list<std::uint8_t> bytes) {
    for (auto x : bytes) b_.push_back(std::byte(x));
    return *this;
  }
  StreamWriter& text(std::string_view s) {
    for (char c : s) b_.push_back(std::byte(c));
    return *this;
  }
  // A field head: type byte and tag.
  StreamWriter& field(std::uint8_t type, const char (&name)[5]) {
    b_.push_back(std::byte(type));
    return tag(name);
  }
  StreamWriter& end() { return n(0, 1); }

  const std::vector<std::byte>& bytes() const { return b_; }
  std::vector<std::byte>& mutable_bytes() { return b_; }

 private:
  std::vector<std::byte> b_;
};

}  // namespace marblewick_affinity::testing
