#pragma once
// Attribute objects from and to JSON text, shared by the attribute object
// and named style tests.

#include "libs/base/json/free_value_json.hpp"
#include "libs/doc/tests/text_style_samples.hpp"
#include "libs/doc/text_styles.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace marblewick_doc::text_styles::testing {

namespace json = marblewick_base::json;
using text::testing::compact;
using text::testing::error_of;
using text::testing::ErrorCase;
using text::testing::full_char_style;
using text::testing::full_paragraph_style;
using text::testing::tree;

// An attribute object from the text of a JSON object.
inline AttributeObject attrs(std::string_view text) {
  const nlohmann::json object = tree(text);
  if (!object.is_object()) throw std::runtime_error("attribute object text is not an object");
  AttributeObject out;
  for (auto it = object.begin(); it != object.end(); ++it) {
    out.emplace(it.key(), marblewick_base::json::make_free_value(it.value()));
  }
  return out;
}

// The attribute object as compact JSON text, keys in its own order.
inline std::string attrs_text(const AttributeObject& object) {
  std::string out = "{";
  for (const auto& [key, value] : object) {
    if (out.size() > 1) out += ",";
    out += nlohmann::json(key).dump() + ":" + marblewick_base::json::free_value_json(value).dump();
  }
  return out + "}";
}

}  // namespace marblewick_doc::text_styles::testing
