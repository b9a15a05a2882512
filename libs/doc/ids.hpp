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

// What a loader does with the ids it read.
enum class StoredIds : std::uint8_t {
  Kept,      // all behind the counter: they stay in use, nothing raised
  Raised,    // at most 10,000,000 ahead: the counter moved past them
  Renumber,  // further ahead: counter left alone; give the document fresh ids
};

// The loader's rule for `largest_stored`, the largest of a loaded file's
// document id, layer ids and smart-object contents ids. Draws one id first
// and compares against it.
StoredIds admit_stored_ids(std::uint64_t largest_stored);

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
