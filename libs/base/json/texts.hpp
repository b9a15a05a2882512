#pragma once
// The reading error texts and the string forms shared by the JSON readers,
// writers and the number walker. For .cpp files and the templates of this
// folder.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "libs/base/utf8.hpp"

namespace marblewick_base::json {

// How a value found in a value tree is named inside "invalid type" and
// "invalid value" texts: "null", "boolean `true`", "integer `-3`",
// "floating point `3.0`", "string \"a\"", "sequence", "map".
std::string describe(const nlohmann::json& value);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "unknown variant `x`, expected `A` or `B`" / "one of `A`, `B`, `C`".
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

// "struct Shadow with 11 elements", "struct variant LiveShape::Ellipse with 1 element".
std::string with_elements(std::string_view what, std::size_t count);

// Appends `text` as the inside of a JSON string: '"', '\\' and control
// characters escaped, everything else as UTF-8. Byte sequences that are not
// UTF-8 become U+FFFD (to_valid_utf8), so the text always parses back.
void append_json_string_body(std::string& out, std::string_view text);

}  // namespace marblewick_base::json
