#include "libs/color/color.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/write.hpp"

namespace marblewick_color {

namespace json = marblewick_base::json;

std::string PixelFormat::to_json() const { return json::to_text(*this, json::Layout::Compact); }

std::expected<PixelFormat, std::string> PixelFormat::from_json(std::string_view text) {
  return json::read_text_refusing_duplicates<PixelFormat>(text);
}

std::string Color::to_json() const { return json::to_text(*this, json::Layout::Compact); }

std::expected<Color, std::string> Color::from_json(std::string_view text) {
  return json::read_text_refusing_duplicates<Color>(text);
}

}  // namespace marblewick_color
