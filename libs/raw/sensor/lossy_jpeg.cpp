// Lossy DNG tiles: 8-bit baseline JPEG through TurboJPEG (error codes, no
// longjmp across our frames). Only SOF0 and SOF1 frames are accepted: a
// progressive stream can hold any number of scans.

#include <turbojpeg.h>

#include <fmt/format.h>

#include <memory>
#include <optional>

#include "libs/base/num_cast.hpp"
#include "libs/raw/sensor/tiles.hpp"

namespace marblewick_raw::sensor {

namespace {

std::unexpected<RawError> malformed(std::string text) { return std::unexpected(RawError::malformed(std::move(text))); }

// The first frame marker of a JPEG, walking the marker segments before it;
// nothing when the walk fails.
std::optional<std::uint8_t> frame_marker(std::span<const std::uint8_t> b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  std::size_t pos = 2;
  for (int n = 0; n < 1024; ++n) {
    while (pos < b.size() && b[pos] == 0xFF) ++pos;
    if (pos >= b.size() || b[pos - 1] != 0xFF) return std::nullopt;
    const std::uint8_t code = b[pos++];
    if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) return code;
    if (code == 0xD9 || code == 0xDA) return std::nullopt;
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (b.size() - pos < 2) return std::nullopt;
    const std::size_t len = static_cast<std::size_t>(b[pos] << 8 | b[pos + 1]);
    if (len < 2 || b.size() - pos < len) return std::nullopt;
    pos += len;
  }
  return std::nullopt;
}

struct TjFree {
  void operator()(void* h) const { tjDestroy(h); }
};

}  // namespace

std::expected<std::vector<std::uint16_t>, RawError> lossy_jpeg_tile(const SegmentContext& c, const Segment& s,
                                                                    std::uint64_t rows,
                                                                    std::span<const std::uint8_t> bytes) {
  if (c.bits != 8) {
    return std::unexpected(RawError::unsupported(
        fmt::format("lossy DNG with {}-bit samples (lossy JPEG tiles are 8-bit)", c.bits)));
  }
  const std::uint64_t spp = c.samples_per_pixel;
  if (spp != 1 && spp != 3) {
    return std::unexpected(RawError::unsupported(
        fmt::format("lossy DNG with {} samples per pixel (1 or 3 are supported)", spp)));
  }
  const auto sof = frame_marker(bytes);
  if (sof && *sof != 0xC0 && *sof != 0xC1) return malformed("lossy JPEG tile header: not a baseline JPEG");
  std::unique_ptr<void, TjFree> tj(tjInitDecompress());
  if (!tj) return malformed("lossy JPEG tile header: the JPEG decoder could not start");
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &subsamp,
                          &colorspace) != 0) {
    return malformed(fmt::format("lossy JPEG tile header: {}", tjGetErrorStr2(tj.get())));
  }
  if (w <= 0 || h <= 0) return malformed("lossy JPEG tile has no header");
  const std::uint64_t expected_h = c.tiled ? s.height : rows;
  const auto jw = static_cast<std::uint64_t>(w), jh = static_cast<std::uint64_t>(h);
  if (jw != s.width || (jh != rows && !(c.tiled && jh == s.height))) {
    return malformed(fmt::format("lossy JPEG tile is {}x{}, expected {}x{}", jw, jh, s.width, expected_h));
  }
  const std::uint64_t components = colorspace == TJCS_GRAY ? 1 : (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) ? 4 : 3;
  if (components != spp) {
    return malformed(fmt::format("lossy JPEG tile has {} components, expected {}", components, spp));
  }
  if (auto ok = c.limits.check(jw, jh, 2 * spp); !ok) return std::unexpected(ok.error());
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(jw * jh * spp));
  if (tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(), w, 0, h,
                    spp == 1 ? TJPF_GRAY : TJPF_RGB, 0) != 0) {
    return malformed(fmt::format("lossy JPEG tile: {}", tjGetErrorStr2(tj.get())));
  }
  const auto size = marblewick_base::checked_mul(s.width, s.height).and_then([&](std::uint64_t v) {
    return marblewick_base::checked_mul(v, spp);
  });
  if (!size) return malformed("lossy JPEG tile is too large");
  std::vector<std::uint16_t> out(pixels.begin(), pixels.end());
  out.resize(static_cast<std::size_t>(*size), 0);
  return out;
}

}  // namespace marblewick_raw::sensor
