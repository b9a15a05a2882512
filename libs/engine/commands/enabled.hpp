#pragma once
// The enabled tests the core rows use, shared by many families: none when a
// command may run now, else the reason shown beside it.

#include <optional>
#include <string>

namespace marblewick_engine {
class Session;
}

namespace marblewick_engine::commands::enabled {

std::optional<std::string> always(const Session& session);
std::optional<std::string> has_doc(const Session& session);
std::optional<std::string> has_layer(const Session& session);
std::optional<std::string> has_selection(const Session& session);
std::optional<std::string> can_undo(const Session& session);
std::optional<std::string> can_redo(const Session& session);
std::optional<std::string> has_pixels(const Session& session);
std::optional<std::string> has_pixel_or_channel(const Session& session);
std::optional<std::string> has_paintable(const Session& session);

}  // namespace marblewick_engine::commands::enabled
