#include "libs/raw/sensor/plane.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "libs/base/num_cast.hpp"
#include "libs/raw/par.hpp"
#include "libs/raw/sensor/segment.hpp"

namespace marblewick_raw::sensor {

namespace {

using marblewick_base::saturating_add;
using marblewick_base::saturating_mul;

std::optional<std::uint32_t> first_uint(const tiff::Tiff& t, std::span<const tiff::IfdEntry> entries,
                                        std::uint16_t tag) {
  const tiff::IfdEntry* e = tiff::find_tag(entries, tag);
  return e ? t.uint(*e, 0) : std::nullopt;
}

std::expected<void, RawError> check_compression(std::uint32_t compression) {
  switch (compression) {
    case 1: case 7: case 8: case 34892: case 52546: return {};
    case 34713: return std::unexpected(RawError::unsupported("Nikon compressed NEF"));
    case 32767: return std::unexpected(RawError::unsupported("Sony compressed ARW"));
    case 65535: return std::unexpected(RawError::unsupported("Pentax compressed PEF"));
    default: return std::unexpected(RawError::unsupported(fmt::format("raw compression scheme {}", compression)));
  }
}

// The bytes a segment's decoder may hold while it runs: a lossless JPEG
// frame may be four times its tile.
std::uint64_t bytes_in_flight(const Segment& s, std::uint64_t spp, std::uint32_t compression) {
  const std::uint64_t own = saturating_mul(saturating_mul(saturating_mul(s.width, s.height), spp), 2);
  return compression == 7 ? saturating_mul(own, 5) : own;
}

}  // namespace

std::expected<SensorPlane, RawError> read_plane(const tiff::Tiff& t, std::span<const tiff::IfdEntry> entries,
                                                const Limits& limits, bool quad_interleave) {
  const auto width = first_uint(t, entries, 256);
  if (!width) return std::unexpected(RawError::malformed("raw image has no width"));
  const auto height = first_uint(t, entries, 257);
  if (!height) return std::unexpected(RawError::malformed("raw image has no height"));
  const tiff::IfdEntry* spp_entry = tiff::find_tag(entries, 277);
  const tiff::IfdEntry* bits_entry = tiff::find_tag(entries, 258);
  const tiff::IfdEntry* compression_entry = tiff::find_tag(entries, 259);
  const std::uint32_t spp = spp_entry ? t.uint(*spp_entry, 0).value_or(1) : 1;
  const std::uint32_t bits = bits_entry ? t.uint(*bits_entry, 0).value_or(1) : 1;
  const std::uint32_t compression = compression_entry ? t.uint(*compression_entry, 0).value_or(1) : 1;
  if (spp < 1 || spp > 4) return std::unexpected(RawError::unsupported(fmt::format("{} samples per pixel", spp)));
  if (first_uint(t, entries, 339) == 3u) return std::unexpected(RawError::unsupported("floating-point raw data"));
  if (bits < 1 || bits > 16) return std::unexpected(RawError::unsupported(fmt::format("{}-bit raw samples", bits)));
  if (spp > 1 && first_uint(t, entries, 284) == 2u) return std::unexpected(RawError::unsupported("planar raw data"));
  if (auto ok = check_compression(compression); !ok) return std::unexpected(ok.error());
  if (auto ok = limits.check(*width, *height, 2ull * spp); !ok) return std::unexpected(ok.error());

  auto list = segments(t, entries, *width, *height);
  if (!list) return std::unexpected(list.error());
  std::uint64_t retained = 0;
  for (const Segment& s : *list) {
    retained = saturating_add(retained, saturating_mul(saturating_mul(s.width, s.height), spp));
  }
  retained = saturating_mul(retained, 2);
  if (retained > limits.max_bytes) {
    return std::unexpected(RawError::exceeds_limits(
        fmt::format("{} bytes of retained raw tiles exceed {}", retained, limits.max_bytes)));
  }
  // The plane (checked by the limits above, so the product fits) and the
  // retained segments must also fit in the memory there is.
  const std::uint64_t plane_values = std::uint64_t{*width} * *height * spp;
  if (auto ok = admit_memory(saturating_add(retained, plane_values * 2)); !ok) return std::unexpected(ok.error());

  SegmentContext context;
  context.segments = *list;
  context.height = *height;
  context.tiff = t;
  context.limits = limits;
  context.samples_per_pixel = spp;
  context.compression = compression;
  context.bits = bits;
  context.entries = entries;
  context.tiled = first_uint(t, entries, 322).has_value();
  context.quad_interleave = quad_interleave;

  // Segments decode in waves whose working bytes stay within the byte
  // limit (each wave holds at least one segment); results keep their order.
  std::vector<std::expected<std::vector<std::uint16_t>, RawError>> results;
  results.reserve(list->size());
  for (std::size_t start = 0; start < list->size();) {
    std::size_t end = start;
    std::uint64_t in_flight = 0;
    while (end < list->size()) {
      const std::uint64_t b = bytes_in_flight((*list)[end], spp, compression);
      if (end > start && saturating_add(in_flight, b) > limits.max_bytes) break;
      in_flight = saturating_add(in_flight, b);
      ++end;
    }
    auto wave = par::map(end - start, [&](std::size_t i) { return decode_segment(context, start + i); });
    for (auto& r : wave) results.push_back(std::move(r));
    // Stop at the first error: later segments cannot change the result.
    if (std::any_of(wave.begin(), wave.end(), [](const auto& r) { return !r.has_value(); })) break;
    start = end;
  }

  SensorPlane plane;
  plane.width = *width;
  plane.height = *height;
  plane.samples_per_pixel = spp;
  plane.bits_per_sample = bits;
  // One segment that is exactly the plane (a single strip) is the plane.
  if (results.size() == 1 && results[0] && (*list)[0].x == 0 && (*list)[0].y == 0 && (*list)[0].width == *width &&
      results[0]->size() == plane_values) {
    plane.samples = std::move(*results[0]);
    return plane;
  }
  plane.samples.assign(static_cast<std::size_t>(plane_values), 0);
  for (std::size_t k = 0; k < results.size(); ++k) {
    if (!results[k]) return std::unexpected(results[k].error());
    const Segment& s = (*list)[k];
    if (s.x >= *width || s.y >= *height) continue;
    const std::vector<std::uint16_t>& values = *results[k];
    const std::uint64_t rows = std::min<std::uint64_t>(s.height, *height - s.y);
    const std::uint64_t cols = std::min<std::uint64_t>(s.width, *width - s.x);
    const std::uint64_t src_stride = s.width * spp;
    for (std::uint64_t r = 0; r < rows; ++r) {
      const std::uint64_t from = r * src_stride;
      if (from >= values.size()) break;
      const std::uint64_t n = std::min<std::uint64_t>(cols * spp, values.size() - from);
      std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(from), n,
                  plane.samples.begin() + static_cast<std::ptrdiff_t>(((s.y + r) * *width + s.x) * spp));
    }
  }
  return plane;
}

}  // namespace marblewick_raw::sensor
