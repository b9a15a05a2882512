#pragma once
// Layer and document identifiers. Both are drawn from one process-wide
// counter, so no layer id ever equals a document id or another layer's id in
// the same process, across all open documents. Their JSON form is the bare
// number.

#include <cstdint>
#include <functional>
#include <string>

namespace marblewick_doc {

struct LayerId {
  std::uint64_t value = 0;

  static constexpr bool json_transparent = true;
  bool operator==(const LayerId&) const = default;
  auto operator<=>(const LayerId&) const = default;
  // "LayerId(5)"
  std::string debug() const;
};

struct DocId {
  std::uint64_t value = 0;

  static constexpr bool json_transparent = true;
  bool operator==(const DocId&) const = default;
  auto operator<=>(const DocId&) const = default;
  // "DocId(5)"
  std::string debug() const;
};

// Draws the next id (the counter starts at 1). Any thread, no lock.
std::uint64_t next_id();

// After loading stored ids: moves the counter to at least `largest_stored + 1`
// (to the largest value itself when that is the 64-bit maximum). The counter
// never goes down.
void raise_next_id(std::uint64_t largest_stored);

}  // namespace marblewick_doc

template <>
struct std::hash<marblewick_doc::LayerId> {
  std::size_t operator()(const marblewick_doc::LayerId& id) const noexcept {
    return std::hash<std::uint64_t>{}(id.value);
  }
};

template <>
struct std::hash<marblewick_doc::DocId> {
  std::size_t operator()(const marblewick_doc::DocId& id) const noexcept {
    return std::hash<std::uint64_t>{}(id.value);
  }
};
