#pragma once
// Brush presets: named, stored brushes, and what picking one does to the
// current brush.

#include "libs/base/json/fields.hpp"
#include "libs/paint/brush/settings.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace marblewick_paint::brush {

// Which parts of the current state picking a preset replaces.
struct PresetCaptures {
  bool size = true;
  bool toolSettings = true;  // mode, opacity, flow and the two pressure switches
  bool color = false;        // the foreground colour

  bool operator==(const PresetCaptures&) const = default;

  static constexpr std::string_view json_name = "PresetCaptures";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using C = PresetCaptures;
    return json::Fields{json::with_default("size", &C::size),
                        json::with_default("toolSettings", &C::toolSettings),
                        json::with_default("color", &C::color)};
  }
};

struct BrushPreset {
  std::string name;  // looked up ignoring ASCII case
  BrushSettings brush;
  bool builtin = false;
  std::string group;                // empty: ungrouped
  std::vector<std::string> folder;  // outermost first
  PresetCaptures captures;

  bool operator==(const BrushPreset&) const = default;

  static constexpr std::string_view json_name = "BrushPreset";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using P = BrushPreset;
    return json::Fields{
        json::required("name", &P::name),
        json::required("brush", &P::brush),
        json::with_default("builtin", &P::builtin),
        json::with_default("group", &P::group).skip_when([](const std::string& g) { return g.empty(); }),
        json::with_default("folder", &P::folder).skip_when([](const std::vector<std::string>& f) {
          return f.empty();
        }),
        json::with_default("captures", &P::captures).skip_when([](const PresetCaptures& c) {
          return c == PresetCaptures{};
        }),
    };
  }
};

// The preset's brush, with the current texture's pattern and scale carried
// over when the current brush protects an enabled texture and the preset's
// texture is enabled too.
BrushSettings with_protected_texture(BrushSettings preset, const BrushSettings& current);

// What picking the preset gives before the capture flags: the preset's
// brush, keeping the current smoothing, locks and every locked part.
BrushSettings picked_over(BrushSettings preset, const BrushSettings& current);

}  // namespace marblewick_paint::brush

namespace marblewick_paint::presets {

// The first preset whose name equals `name` ignoring ASCII case, or null.
const brush::BrushPreset* find(const std::vector<brush::BrushPreset>& presets, std::string_view name);

}  // namespace marblewick_paint::presets
