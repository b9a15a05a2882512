#include "libs/geom/size.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/write.hpp"

namespace marblewick_geom {

std::string Size::to_json() const {
  return marblewick_base::json::to_text(*this, marblewick_base::json::Layout::Compact);
}

std::expected<Size, std::string> Size::from_json(std::string_view text) {
  return marblewick_base::json::read_text_refusing_duplicates<Size>(text);
}

}  // namespace marblewick_geom
