#pragma once
// The fonts built into the program, in registration order: three weights
// of Inter and JetBrains Mono (linked in raw-deflated and inflated on first
// use), then the built-in Japanese faces (Debian's files, mapped read-only
// on first use). A font whose data is missing is an empty blob, which the
// validation rejects.

#include "libs/text/fonts/blob.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace marblewick_text::fonts {

struct EmbeddedFont {
  std::optional<std::string_view> forced_family;
  FontBlob blob;
};

std::vector<EmbeddedFont> embedded_fonts();

}  // namespace marblewick_text::fonts
