#pragma once
// Sample paths shared by the vector tests, and the shared JSON checks they
// read and write through.

#include "libs/doc/vector.hpp"
#include "libs/testing/json/json_checks.hpp"

namespace marblewick_doc::vector::testing {

namespace json = marblewick_base::json;
using marblewick_base::json::Layout;
using marblewick_base::json::Number;
using marblewick_testing::json::compact;
using marblewick_testing::json::error_of;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;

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

}  // namespace marblewick_doc::vector::testing
