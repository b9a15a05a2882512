#include "libs/paint/stroke_point.hpp"

#include "libs/base/json/define.hpp"

namespace marblewick_paint {

bool StrokePoint::json_visit(marblewick_base::json::Visitor& v, const StrokePoint& p) {
  return v.begin_array() && v.element(0) && v.f64(p.x) && v.element(1) && v.f64(p.y) && v.element(2) &&
         v.f32(p.pressure) && v.element(3) && v.f32(p.tiltX) && v.element(4) && v.f32(p.tiltY) &&
         v.element(5) && v.f32(p.rotation) && v.element(6) && v.f64(p.timeMs) && v.element(7) &&
         v.f32(p.wheel) && v.end_array();
}

}  // namespace marblewick_paint

MW_JSON_ENTRY_POINTS(marblewick_paint::StrokePoint);
MW_JSON_ENTRY_POINTS(std::vector<marblewick_paint::StrokePoint>);
