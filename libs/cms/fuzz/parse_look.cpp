// Reads arbitrary text as a ".look" file. A table that reads must be valid, and
// its ".cube" text must read back to the same shape and values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "libs/cms/fuzz/lut_fuzz.hpp"
#include "libs/cms/lutfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace lutfile = marblewick_cms::lutfile;
  const auto lut = lutfile::parse_look(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lut) marblewick_cms::fuzz::check_lut(*lut);
  return 0;
}
