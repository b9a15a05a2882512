#pragma once
// Points, affine transforms and outlines of the AF document model, all in
// document units (pixels at the document's resolution).

#include <vector>

namespace marblewick_affinity::model {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static constexpr Affine identity() { return {}; }
  // The transform that applies `first`, then `second`.
  static Affine then(const Affine& first, const Affine& second);
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }

  friend bool operator==(const Affine&, const Affine&) = default;
};

// A cubic segment: two control points and the end point (a straight segment
// has all three equal to its end).
struct Segment {
  Point control1;
  Point control2;
  Point end;
  friend bool operator==(const Segment&, const Segment&) = default;
};

struct SubPath {
  Point start;
  std::vector<Segment> segments;
  bool closed = false;
  friend bool operator==(const SubPath&, const SubPath&) = default;
};

struct Path {
  std::vector<SubPath> subpaths;

  // Every point mapped through `transform`; closed flags kept.
  static Path transformed(const Path& path, const Affine& transform);

  friend bool operator==(const Path&, const Path&) = default;
};

struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace marblewick_affinity::model
