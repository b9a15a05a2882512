#pragma once
// JSON text into a value tree. Objects keep their keys in byte order.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace marblewick_base::json {

// A key given twice in one object keeps its later value. Errors are the
// parser's message (syntax, trailing characters, number overflow).
std::expected<nlohmann::json, std::string> parse(std::string_view text);

// For records that refuse a repeated key when read from text: the first key
// met twice in one object (in text order, at any depth) fails the parse
// with "duplicate field `{}`".
std::expected<nlohmann::json, std::string> parse_refusing_duplicates(std::string_view text);

}  // namespace marblewick_base::json
