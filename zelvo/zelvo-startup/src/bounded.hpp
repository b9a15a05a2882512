#pragma once
// Step texts and messages of start-up tasks are kept short and on one line,
// so the splash checklist can show them as they are.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo_startup {

inline constexpr std::size_t kMaxTextBytes = 256;

// At most the first 256 bytes of `text`, cut before a UTF-8 character that
// would be split, with every line feed and carriage return replaced by one
// space.
std::string bounded(std::string_view text);

}  // namespace zelvo_startup
