#pragma once
// Sample paths and small JSON helpers shared by the vector tests.

#include "libs/base/json/parse.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/vector.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace marblewick_doc::vector::testing {

using marblewick_base::json::Layout;

// A corner knot: both handles on the anchor.
inline Knot corner(double x, double y) { return {{x, y}, {x, y}, {x, y}, false}; }

inline Knot knot(Point anchor, Point in_ctrl, Point out_ctrl, bool smooth = false) {
  return {anchor, in_ctrl, out_ctrl, smooth};
}

// Two subpaths: a closed triangle, then an open smooth curve that subtracts.
inline Path sample_path() {
  Subpath triangle{{corner(0, 0), corner(100, 0), corner(50, 80)}, true, PathOp::Combine};
  Subpath curve{{knot({10, 20}, {5, 20}, {15.5, 20}, true), knot({30, 40}, {25, 40}, {35, 40})},
                false, PathOp::Subtract};
  return {{triangle, curve}, FillRule::EvenOdd, true};
}

// Parses `text` (a repeated key keeps its later value), then reads a T.
template <typename T>
std::expected<T, std::string> read(std::string_view text) {
  auto tree = marblewick_base::json::parse(text);
  if (!tree) return std::unexpected(tree.error());
  return deserialize<T>(*tree);
}

// The reading error, or "read" when the text was accepted.
template <typename T>
std::string error_of(std::string_view text) {
  auto result = read<T>(text);
  return result ? std::string("read") : result.error();
}

template <typename T>
std::string compact(const T& value) {
  return to_text(value, Layout::Compact);
}

}  // namespace marblewick_doc::vector::testing
