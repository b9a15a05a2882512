#pragma once
// The session's painting-tool state: the current colour pair and the pair
// kept for layer masks, revision counters and the memory of CMYK inks
// entered for RGB colours. The brush, the preset library and the Mixer
// Brush state join it from the brush model.

#include <array>
#include <cstdint>
#include <vector>

namespace marblewick_engine {

using Rgba = std::array<float, 4>;  // sRGB components, then alpha, 0..1

struct CmykMemoryEntry {
  std::array<float, 3> rgb;   // the colour as given, alpha left out
  std::array<float, 4> cmyk;  // inks 0..1, as given
};

struct ToolState {
  // At most this many remembered inks; the newest is last.
  static constexpr std::size_t CMYK_MEMORY = 8;

  std::vector<CmykMemoryEntry> cmyk_memory;
  Rgba foreground{0, 0, 0, 1};
  Rgba background{1, 1, 1, 1};
  std::uint64_t preset_revision = 0;
  std::uint64_t brush_revision = 0;
  std::uint64_t remembered_brush_revision = 0;
  Rgba stored_foreground{1, 1, 1, 1};
  Rgba stored_background{0, 0, 0, 1};
  bool mask_colors = false;  // the current pair is the layer-mask pair

  // Forgets any entry for the same RGB (IEEE equality: a NaN never
  // matches), appends the new one and keeps the newest eight.
  void remember_cmyk(std::array<float, 3> rgb, std::array<float, 4> cmyk);

  // The remembered inks of `rgb`, newest entry first; null when none.
  const std::array<float, 4>* remembered_cmyk(std::array<float, 3> rgb) const;

  // Swaps in the other colour pair when `mask_target` differs from the
  // pair in use.
  void use_pair_for(bool mask_target);

  // Resets the current pair only: white over black for masks, else black
  // over white.
  void default_colors();
};

}  // namespace marblewick_engine
