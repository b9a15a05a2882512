#pragma once
// The run function of a row whose command is not built yet: it answers
// "command `{id}` is not available right now: not built yet". Include only
// in files that define rows.

#include "libs/engine/commands/error.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace marblewick_engine {
class Session;
}

namespace marblewick_engine::commands {

// A command id usable as a template argument.
template <std::size_t N>
struct FixedId {
  char text[N];
  constexpr FixedId(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: implicit by design
  constexpr std::string_view view() const { return {text, N - 1}; }
};

EngineError not_built_error(std::string_view id);

template <FixedId Id>
std::expected<nlohmann::json, EngineError> not_built(Session&, const nlohmann::json&) {
  return std::unexpected(not_built_error(Id.view()));
}

}  // namespace marblewick_engine::commands
