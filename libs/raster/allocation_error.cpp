#include "libs/raster/allocation_error.hpp"

#include <fmt/format.h>

#include "libs/base/memory.hpp"
#include "libs/base/panic.hpp"

namespace marblewick_raster {

std::string AllocationError::message() const {
  switch (kind_) {
    case Kind::TooLarge:
      return "requested surface allocation is too large";
    case Kind::ScratchUnavailable:
      return "scratch storage is unavailable; free space or choose another disk";
    case Kind::OutOfMemory:
      return fmt::format("not enough memory to allocate {} bytes", bytes_);
  }
  MW_PANIC("AllocationError kind out of range");
}

bool admitted(std::uint64_t bytes) {
  return bytes < kAdmitBytes || marblewick_base::fits_in_memory(bytes);
}

}  // namespace marblewick_raster
