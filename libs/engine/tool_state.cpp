#include "libs/engine/tool_state.hpp"

#include <algorithm>
#include <utility>

namespace marblewick_engine {

namespace {

bool same_rgb(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

void ToolState::remember_cmyk(std::array<float, 3> rgb, std::array<float, 4> cmyk) {
  std::erase_if(cmyk_memory, [&](const CmykMemoryEntry& e) { return same_rgb(e.rgb, rgb); });
  cmyk_memory.push_back({rgb, cmyk});
  if (cmyk_memory.size() > CMYK_MEMORY) {
    cmyk_memory.erase(cmyk_memory.begin(),
                      cmyk_memory.begin() + static_cast<std::ptrdiff_t>(cmyk_memory.size() - CMYK_MEMORY));
  }
}

const std::array<float, 4>* ToolState::remembered_cmyk(std::array<float, 3> rgb) const {
  for (auto it = cmyk_memory.rbegin(); it != cmyk_memory.rend(); ++it) {
    if (same_rgb(it->rgb, rgb)) return &it->cmyk;
  }
  return nullptr;
}

void ToolState::use_pair_for(bool mask_target) {
  if (mask_target == mask_colors) return;
  std::swap(foreground, stored_foreground);
  std::swap(background, stored_background);
  mask_colors = mask_target;
}

void ToolState::default_colors() {
  const Rgba black{0, 0, 0, 1};
  const Rgba white{1, 1, 1, 1};
  foreground = mask_colors ? white : black;
  background = mask_colors ? black : white;
}

}  // namespace marblewick_engine
