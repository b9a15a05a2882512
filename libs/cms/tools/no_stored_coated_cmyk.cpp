// The engine without a stored coated CMYK image, for the tool that writes
// that image: the built-in falls back to synthesising it.

#include <cstdint>
#include <span>

#include "libs/cms/builtin/build.hpp"

namespace marblewick_cms::builtin {

std::span<const std::uint8_t> stored_coated_cmyk() { return {}; }

}  // namespace marblewick_cms::builtin
