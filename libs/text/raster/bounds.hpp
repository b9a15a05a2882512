#pragma once
// The box accumulator: the box of every finite end point it is given.

#include <optional>

namespace marblewick_text::raster {

struct Box {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;

  friend bool operator==(const Box&, const Box&) = default;
};

class Bounds {
 public:
  // Takes in (x0, y0), then (x1, y1); a point with a non-finite coordinate
  // is skipped, the other end still counts.
  void line(double x0, double y0, double x1, double y1) {
    add(x0, y0);
    add(x1, y1);
  }

  void add(double x, double y);

  // None until a point was taken in.
  const std::optional<Box>& box() const { return box_; }

 private:
  std::optional<Box> box_;
};

// Grows `box` by (x, y); the first point makes a box of that point.
void grow_box(std::optional<Box>& box, double x, double y);

}  // namespace marblewick_text::raster
