#pragma once
// The small readers command run functions take their parameters through:
// the target layer, colours, integers, ids, layers-panel options and the
// finite-number check. None changes the session; every failure is an
// EngineError with a fixed text.

#include "libs/doc/ids.hpp"
#include "libs/engine/commands/error.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace marblewick_doc {
struct Document;
}

namespace marblewick_engine {
class Session;
}

namespace marblewick_engine::commands {

using Color4 = std::array<float, 4>;

// A JSON integer that is not negative, however it is stored (parsed
// values are unsigned; values built in code may be signed).
std::optional<std::uint64_t> non_negative(const nlohmann::json& value);

// InvalidParams for `id` with `message`.
EngineError bad(std::string_view id, std::string_view message);

// The "layer" parameter: none when absent or null; an id as given (not
// checked); a name looked up in the active document, exact match first,
// then full Unicode lowercase, the later layer of the walk winning.
std::expected<std::optional<marblewick_doc::LayerId>, EngineError> explicit_layer(
    const Session& session, const nlohmann::json& params);

// The layer a command works on: the "layer" parameter, else the active
// layer ("no active layer").
std::expected<marblewick_doc::LayerId, EngineError> layer_param(const Session& session,
                                                                const nlohmann::json& params);

// "the document's layers are … (a `layer` param takes an id or a name)":
// the last 20 layers of the walk, newest first.
std::string layer_listing(const marblewick_doc::Document& doc);

// A colour from "#rrggbb[aa]" text or an [r,g,b(,a)] array; `fallback`
// when absent or unreadable; an error when a component is not finite as a
// 32-bit float.
std::expected<Color4, EngineError> color_param(std::string_view id, const nlohmann::json& params,
                                               std::string_view key, Color4 fallback);

// "#rrggbb" or "rrggbbaa", any number of leading "#"; none when malformed.
std::optional<Color4> parse_hex(std::string_view text);

// The "margin" parameter as a signed 64-bit integer (floats round half away
// from zero, saturating); none when absent or not a number.
std::optional<std::int64_t> int_(const nlohmann::json& params);

// A 32-bit coordinate; none when absent or not a number.
std::expected<std::optional<std::int32_t>, EngineError> int_i32(std::string_view id,
                                                                const nlohmann::json& params,
                                                                std::string_view key);

// A 32-bit id out of a value the caller took from the parameters.
std::expected<std::uint32_t, EngineError> u32_id(std::string_view id, std::string_view key,
                                                 const nlohmann::json& value);

// An option of "ui.layersPanelOptions" in the interface settings; true
// unless it is stored as false.
bool layer_panel_option(const nlohmann::json& settings, std::string_view option);

// Every number of `value`, down to 64 levels, must fit a finite 32-bit float.
std::expected<void, EngineError> check_f32_values(std::string_view id, const nlohmann::json& value);

}  // namespace marblewick_engine::commands
