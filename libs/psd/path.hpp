#pragma once
// Vector paths as PSD stores them (path resources, vector masks, shape
// layers): 26-byte path records, converted to and from subpaths of Bézier
// knots. Coordinates are fractions of the document size (0 to 1); callers
// convert to and from pixels.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "libs/psd/io.hpp"

namespace marblewick_psd::path {

// One record: a selector and its 24 data bytes, exactly as stored.
struct PathRecord {
  std::uint16_t selector = 0;
  std::array<std::uint8_t, 24> data{};

  bool operator==(const PathRecord&) const = default;
};

struct PsdPoint {
  double x = 0;  // horizontal
  double y = 0;  // vertical
  bool operator==(const PsdPoint&) const = default;
};

struct PsdKnot {
  // The control point before the anchor, the anchor, the control point after.
  std::array<PsdPoint, 3> points{};
  bool linked = false;
  bool operator==(const PsdKnot&) const = default;
};

struct PsdSubpath {
  std::vector<PsdKnot> knots;
  std::int16_t operation = -1;  // -1 when the records gave none
  bool closed = false;
  bool operator==(const PsdSubpath&) const = default;
};

struct PathData {
  std::vector<PathRecord> records;

  // A fill rule record, an initial fill rule record holding the flag, then
  // per subpath a length record and its knots (at most 65535 of them).
  // Coordinates are written in 8.24 fixed point, rounded half away from
  // zero and saturated; NaN is 0.
  static PathData from_subpaths(std::span<const PsdSubpath> subpaths, std::uint8_t initial_fill);
  // The subpaths the knot records describe; other records are skipped.
  std::vector<PsdSubpath> subpaths() const;
  // 26 bytes per record: the selector, then the data.
  io::Bytes to_bytes() const;

  bool operator==(const PathData&) const = default;
};

// The body of a vector-mask block: version, flags, then the records.
struct VectorMaskBlock {
  std::uint32_t version = 3;
  std::uint32_t flags = 0;
  PathData path;

  io::Bytes to_bytes() const;

  bool operator==(const VectorMaskBlock&) const = default;
};

}  // namespace marblewick_psd::path
