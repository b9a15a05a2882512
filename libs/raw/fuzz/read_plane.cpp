// Arbitrary bytes as a TIFF-based raw file: the sample plane of every IFD,
// under small limits, on both the DNG and the TIFF/EP paths, and the whole
// DNG and CR2 decoders. A plane that reads has exactly its samples.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/raw/cr2.hpp"
#include "libs/raw/dng.hpp"
#include "libs/raw/saturation.hpp"
#include "libs/raw/sensor/plane.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marblewick_raw;
  const auto t = tiff::Tiff::from_header(std::span<const std::uint8_t>(data, size));
  if (!t) return 0;
  const Limits limits{1 << 16, 1 << 20, 4096, 4096};
  for (const tiff::Ifd& ifd : t->all_ifds()) {
    for (bool quad : {false, true}) {
      if (auto p = sensor::read_plane(*t, ifd.entries, limits, quad)) {
        if (p->samples.size() != p->width * p->height * p->samples_per_pixel) std::abort();
      }
    }
  }
  if (auto s = dng::decode(*t, limits)) (void)saturation::lift_clipped(std::move(*s));
  (void)cr2::decode(*t, limits);
  return 0;
}
