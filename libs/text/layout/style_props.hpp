#pragma once
// What the paragraph facility is given for a character run: the family
// list, size, weight, slant, OpenType feature and variation settings (in
// their CSS text forms), letter spacing, decorations, brush and locale.

#include "libs/doc/text/char_style.hpp"
#include "libs/text/layout/text_layout.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marblewick_text::layout {

struct StyleProps {
  std::string families;         // CSS font-family list, ending in sans-serif
  float font_size = 0.01f;      // pixels, at least 0.01
  std::uint16_t weight = 400;   // 1..1000
  bool italic = false;
  std::string features;         // CSS font-feature-settings
  std::string variations;       // CSS font-variation-settings, with "opsz"
  float letter_spacing = 0.0f;  // pixels
  bool underline = false;
  bool strikethrough = false;
  RunBrush brush;
  std::optional<std::string> locale;
};

// `small_caps` is 1 when the style asks for small capitals and the run's
// font has the feature; any other value adds nothing.
StyleProps style_props(const marblewick_doc::text::CharStyle& style,
                       const std::vector<std::string>& fallback_families, std::uint32_t brush,
                       std::uint8_t small_caps, float scale);

std::vector<std::string> feature_list(const marblewick_doc::text::CharStyle& style,
                                      std::uint8_t small_caps);

}  // namespace marblewick_text::layout
