#include "libs/base/json/texts.hpp"

#include "libs/base/num_text.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <nlohmann/json.hpp>

namespace marblewick_base::json {
namespace {

// The string's text as the value descriptions quote it: quotes, backslashes
// and control characters escaped.
std::string quoted_for_description(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    // C1 controls (U+0080..U+009F, UTF-8 C2 80..C2 9F) are escaped like C0 ones.
    if (u == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        out += fmt::format("\\u{{{:x}}}", next);
        ++i;
        continue;
      }
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", u);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace

std::string describe(const nlohmann::json& value) {
  using Kind = nlohmann::json::value_t;
  switch (value.type()) {
    case Kind::null: return "null";
    case Kind::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Kind::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Kind::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Kind::number_float:
      return fmt::format("floating point `{}`", num_text::json_error(value.get<double>()));
    case Kind::string:
      return "string " + quoted_for_description(value.get_ref<const std::string&>());
    case Kind::array: return "sequence";
    case Kind::object: return "map";
    case Kind::binary: return "byte array";
    case Kind::discarded: break;
  }
  return "null";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) {
  return fmt::format("duplicate field `{}`", key);
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string expected;
  switch (names.size()) {
    case 0: expected = "there are no variants"; break;
    case 1: expected = fmt::format("`{}`", names[0]); break;
    case 2: expected = fmt::format("`{}` or `{}`", names[0], names[1]); break;
    default:
      expected = "one of ";
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) expected += ", ";
        expected += fmt::format("`{}`", names[i]);
      }
  }
  return fmt::format("unknown variant `{}`, expected {}", name, expected);
}

std::string with_elements(std::string_view what, std::size_t count) {
  return fmt::format("{} with {} element{}", what, count, count == 1 ? "" : "s");
}

void append_json_string_body(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      append_utf8(out, next_code_point_lossy(text, i));
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20) {
          out += fmt::format("\\u{:04x}", u);
        } else {
          out.push_back(c);
        }
    }
    ++i;
  }
}

}  // namespace marblewick_base::json
