#include "libs/geom/point.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/write.hpp"

namespace marblewick_geom {

std::string Point::to_json() const {
  return marblewick_base::json::to_text(*this, marblewick_base::json::Layout::Compact);
}

std::expected<Point, std::string> Point::from_json(std::string_view text) {
  return marblewick_base::json::read_text_refusing_duplicates<Point>(text);
}

}  // namespace marblewick_geom
