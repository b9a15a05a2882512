#include "libs/engine/commands/param_check.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace marblewick_engine::param_check {

namespace {

bool key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_key(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), key_char); }

struct Span {
  std::size_t begin;  // first byte of the content
  std::size_t end;    // the closing quote
};

}  // namespace

Documented documented_keys(std::string_view text) {
  Documented out;
  std::size_t first = text.find_first_not_of(" \t\r\n");
  const bool object_form = first != std::string_view::npos && text[first] == '{';
  std::vector<Span> strings;
  int depth = 0;
  bool in_string = false;
  std::size_t open = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '"') {
        strings.push_back({open + 1, i});
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      open = i;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
    if (!in_string && depth == 1 && object_form) {
      const std::string_view rest = text.substr(i);
      if (rest.starts_with("\u2026") || rest.starts_with("...")) {
        out.open_ended = true;
        out.keys.clear();
        return out;
      }
    }
  }
  // A quoted name is a key when a colon follows it, directly or after a run
  // of further quoted names each separated by a comma.
  for (std::size_t k = 0; k < strings.size(); ++k) {
    const std::string_view name = text.substr(strings[k].begin, strings[k].end - strings[k].begin);
    if (!is_key(name)) continue;
    std::size_t j = k;
    bool documented = false;
    while (true) {
      const std::size_t after = strings[j].end + 1;
      if (after < text.size() && text[after] == ':') {
        documented = true;
        break;
      }
      if (after < text.size() && text[after] == ',' && j + 1 < strings.size() &&
          strings[j + 1].begin == after + 2 &&
          is_key(text.substr(strings[j + 1].begin, strings[j + 1].end - strings[j + 1].begin))) {
        ++j;
        continue;
      }
      break;
    }
    if (documented) out.keys.emplace_back(name);
  }
  return out;
}

std::expected<void, EngineError> check(const commands::CommandSpec& row,
                                       const nlohmann::json& params) {
  if ((row.id != "layer.hideLayers" && row.id != "layer.showLayers") || !params.is_object()) {
    return {};
  }
  const Documented doc = documented_keys(row.params);
  if (doc.open_ended) return {};
  for (const auto& [key, value] : params.items()) {  // sorted
    if (key == "target" || key == "coalesce") continue;
    if (std::find(doc.keys.begin(), doc.keys.end(), key) != doc.keys.end()) continue;
    const std::string expected =
        doc.keys.empty() ? "no parameters" : fmt::format("expected: {}", fmt::join(doc.keys, ", "));
    return std::unexpected(EngineError::invalid_params(
        std::string(row.id), fmt::format("unknown parameter `{}` ({})", key, expected)));
  }
  return {};
}

}  // namespace marblewick_engine::param_check
