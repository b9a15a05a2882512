#pragma once
// The reading context of one AF document: the stream and container it reads
// from, the path of nodes being read, counters and budgets that only move
// one way, and the counted warnings.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "libs/affinity/container.hpp"
#include "libs/affinity/model/geometry.hpp"
#include "libs/affinity/stream.hpp"

namespace marblewick_affinity::model {

class Reader {
 public:
  Reader(const stream::Stream& stream, container::Archive& archive, std::uint64_t pixel_budget)
      : stream(stream), archive(archive), pixel_budget(pixel_budget) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Counts one warning of this text.
  void warn(std::string_view text);
  // The warnings in byte order of their texts, "{} ({}×)" when counted more
  // than once.
  std::vector<std::string> warnings() const;

  // Adds to a counter, stopping at the largest value.
  static void count(std::uint64_t& counter, std::uint64_t n);

  const stream::Stream& stream;
  container::Archive& archive;
  // The nodes on the path from the spread down to the node being read.
  std::unordered_set<std::uint32_t> branch;
  double dpi = 72;
  std::map<std::string, std::uint64_t, std::less<>> warning_counts;

  std::uint64_t layers = 0;
  std::uint64_t work = 0;
  std::uint64_t name_bytes = 0;
  std::uint64_t page_count = 0;
  std::uint64_t font_name_bytes = 0;

  std::uint64_t outline_calls = 500000;
  std::uint64_t compound_budget = 4000000;
  std::uint64_t curve_budget = 8000000;
  std::uint64_t pixel_budget;
};

// A Value::Int, or a Value::UInt below 2^63, as a signed number.
std::optional<std::int64_t> integer(const stream::Value* value);

// The object's "Xfrm" when it is six finite numbers (stored a, c, e, b, d,
// f); otherwise the identity.
Affine local_transform(const stream::Stream& stream, std::uint32_t object);

// A short lower-case description of a class, for warnings.
std::string_view describe(stream::Tag class_tag);

// The blend code of a "Blnd" pair; nothing for a pair the table lacks
// (imported as Normal with a warning by the child-list reader).
std::optional<std::uint8_t> blend_code(stream::Pair blnd);

// The blend code that groups take when they have no "Blnd".
inline constexpr std::uint8_t kPassThrough = 1;

}  // namespace marblewick_affinity::model
