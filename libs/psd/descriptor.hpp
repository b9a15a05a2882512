#pragma once
// Action descriptors: the texts and list sizing they share with the layer
// and resource readers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::descriptor {

using error::PsdResult;

// The most elements a list reserves before any of them has been read; it
// grows past that as elements actually arrive, so a hostile count costs no
// more than its data.
inline constexpr std::size_t MAX_RESERVED_ELEMENTS = 4096;

// An empty list with room for min(count, 4096) elements.
template <class T>
std::vector<T> vec_for_count(std::uint64_t count) {
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, MAX_RESERVED_ELEMENTS)));
  return out;
}

// UTF-16 code units as stored in descriptors and layer names: a u32 count,
// then the units. Names the program writes end with one NUL unit.
struct UnicodeString {
  std::vector<std::uint16_t> units;

  // The units of `text` followed by one NUL unit.
  static UnicodeString new_nul(std::string_view text);
  // The count and units in the reader's byte order; the count is checked
  // against the bytes left before anything is allocated.
  static PsdResult<UnicodeString> read(io::Reader& r);
  // Appends the count and the units, big-endian.
  void write(io::Bytes& out) const;

  // The text without its trailing NUL units; unpaired surrogates become
  // U+FFFD.
  std::string to_string_lossy() const;

  bool operator==(const UnicodeString&) const = default;
};

}  // namespace marblewick_psd::descriptor
