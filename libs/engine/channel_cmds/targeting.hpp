#pragma once
// How edits honour the Channels panel: the surface a command addresses,
// the colour channel an edit of the layer's pixels is restricted to, and
// the repair of a document's channel view after every change.

#include "libs/doc/document.hpp"
#include "libs/engine/channel_cmds/channel_view.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace marblewick_engine {
class Session;
struct DocState;
}  // namespace marblewick_engine

namespace marblewick_engine::channel_cmds {

// The surface a command addresses, from its "target" parameter.
struct CommandTarget {
  enum Kind : std::uint8_t { Pixels, Mask, Alpha, QuickMask };
  Kind kind = Pixels;
  std::uint64_t channel = 0;  // Alpha
  bool operator==(const CommandTarget&) const = default;
};

// Absent, "pixels" and every form not listed read as the layer's pixels;
// "mask", "quickMask" and {"channel": non-negative integer}.
CommandTarget target_of(const nlohmann::json& params);

// The colour channel an edit of the layer's pixels is held to: the
// panel's Color target, for a routed command whose target is the pixels.
std::optional<std::uint32_t> color_restriction(const Session& session, std::string_view id,
                                               const nlohmann::json& params);

// After the edit: every sample but `channel` of `layer` goes back to what
// `before` held, tile by tile, for tiles the edit touched. Does nothing
// when the layer or its pixels are missing or the pixel format changed.
void restrict_to_color(const marblewick_doc::Document& before, marblewick_doc::Document& after,
                       marblewick_doc::LayerId layer, std::uint32_t channel);

// Shortens the flag lists, drops targets and a mask view the document no
// longer has, and shows every colour channel again when nothing at all
// would be visible.
void fix_view(DocState& state);

}  // namespace marblewick_engine::channel_cmds
