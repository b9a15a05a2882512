// Arbitrary doubles as segments into both coverage sinks: the whole-raster
// accumulator and the tiled sink over one band per row. Neither may write
// outside its cells (the sanitizers watch); coverage stays within 0..1;
// and while no band has stopped, the bands hold exactly the cells of the
// whole raster, so tiled and whole rendering give the same pixels.
//
// Input: width (byte 0, 1..16), height (byte 1, 1..16), then segments of
// four raw 64-bit floats.

#include "libs/text/raster/coverage.hpp"
#include "libs/text/render/sinks.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marblewick_text;
  if (size < 2) return 0;
  const std::size_t w = 1 + data[0] % 16, h = 1 + data[1] % 16;
  std::vector<std::array<double, 4>> segments;
  for (std::size_t at = 2; at + 32 <= size; at += 32) {
    std::array<double, 4> s;
    std::memcpy(s.data(), data + at, 32);
    segments.push_back(s);
  }
  auto whole = raster::Coverage::zeroed(w, h);
  check(whole.has_value());
  for (const auto& s : segments) whole->line(s[0], s[1], s[2], s[3]);

  const marblewick_raster::interrupt::CancelCheck never = [] { return false; };
  bool stopped = false;
  std::vector<float> tiled;
  for (std::size_t row = 0; row < h; ++row) {
    std::vector<float> band(w, 0.0f);
    render::ZvTextCoverage sink(band, never, w, h, row * w);
    for (const auto& s : segments) sink.line(s[0], s[1], s[2], s[3]);
    stopped |= sink.stopped();
    tiled.insert(tiled.end(), band.begin(), band.end());
  }
  if (!stopped) {
    const auto cells = whole->cells();
    for (std::size_t i = 0; i < w * h; ++i) {
      check(std::memcmp(&cells[i], &tiled[i], sizeof(float)) == 0);
    }
  }
  const auto coverage = std::move(*whole).finish();
  check(coverage.has_value() && coverage->size() == w * h);
  for (const float v : *coverage) check(!(v < 0.0f) && !(v > 1.0f));
  return 0;
}
