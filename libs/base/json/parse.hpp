#pragma once
// JSON text into a value tree. Objects keep their keys in byte order.
//
// Before parsing, one pass over the bytes bounds how deep the text nests and
// how many values it holds (check_structure), so that no reader, writer or
// copy of the tree recurses deeper than its caller allows. Each subsystem
// that reads JSON from files or peers passes its own limits and turns a
// passed limit into its own error; parse(text) without limits refuses
// nesting deeper than kDefaultLimits.depth and bounds no count.

#include <cstddef>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace marblewick_base::json {

struct Limits {
  // Deepest nesting allowed: [] and {} are depth 1, [[]] depth 2.
  std::size_t depth;
  // Most values allowed, counted as check_structure counts them.
  std::size_t values;
};

inline constexpr Limits kDefaultLimits{.depth = 512,
                                       .values = std::numeric_limits<std::size_t>::max()};

enum class LimitPassed { Depth, Values };

// The structure check: one pass over the bytes, without allocating. Outside
// strings, '[' and '{' add one to the depth and count one value, ']' and
// '}' take one from the depth (never below 0), ',' counts one value; all
// other bytes, and everything inside strings (a backslash making the next
// byte ordinary), are passed over. Returns the first limit passed (a depth
// above limits.depth, a count above limits.values), or nothing. Unbalanced
// brackets are left to the parser.
std::optional<LimitPassed> check_structure(std::string_view text, const Limits& limits);

struct ParseError {
  // Set when the structure check refused the text.
  std::optional<LimitPassed> limit;
  // The parser's message, or "JSON nested deeper than {} levels" / "JSON
  // holds more than {} values" with the limit.
  std::string message;
};

// The structure check with `limits`, then the parse. A key given twice in
// one object keeps its later value.
std::expected<nlohmann::json, ParseError> parse(std::string_view text, const Limits& limits);

// A key given twice in one object keeps its later value. Errors are the
// parser's message (syntax, trailing characters, number overflow) or the
// structure check's with kDefaultLimits.
std::expected<nlohmann::json, std::string> parse(std::string_view text);

// For records that refuse a repeated key when read from text: the first key
// met twice in one object (in text order, at any depth) fails the parse
// with "duplicate field `{}`". The structure check as for parse(text).
std::expected<nlohmann::json, std::string> parse_refusing_duplicates(std::string_view text);

// The same with a subsystem's limits (small records read from files, such
// as an archive index, bound their nesting well below the default).
std::expected<nlohmann::json, ParseError> parse_refusing_duplicates(std::string_view text,
                                                                    const Limits& limits);

}  // namespace marblewick_base::json
