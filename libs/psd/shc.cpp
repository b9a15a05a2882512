#include "libs/psd/shc.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "libs/base/num_cast.hpp"
#include "libs/psd/descriptor.hpp"

namespace marblewick_psd::shc {

using error::Limit;
using error::PsdError;

namespace {

std::uint16_t grid(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::uint16_t>(
      std::clamp(marblewick_base::saturating_round<std::int32_t>(v), 0, 255));
}

}  // namespace

PsdResult<std::string> read_name(io::Reader& r) {
  auto count = r.u32();
  if (!count) return std::unexpected(count.error());
  auto bytes = r.bytes_u64(std::uint64_t{*count} * 2);
  if (!bytes) return std::unexpected(bytes.error());
  // Some writers leave the terminating NUL out of the count.
  const bool ended = *count > 0 && (*bytes)[bytes->size() - 2] == 0 && (*bytes)[bytes->size() - 1] == 0;
  if (!ended && r.remaining() >= 2 && r.rest()[0] == 0 && r.rest()[1] == 0) (void)r.skip(2);
  return io::units_text_lossy(*bytes, MAX_NAME_UNITS);
}

PsdResult<std::vector<ShcContour>> parse(std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  auto sig = r.array();
  if (!sig) return std::unexpected(sig.error());
  if (*sig != std::array<std::uint8_t, 4>{'8', 'B', 'F', 'S'})
    return std::unexpected(PsdError::invalid_signature(*sig, "8BFS"));
  auto version = r.u16();
  if (!version) return std::unexpected(version.error());
  if (*version != 1) return std::unexpected(PsdError::unsupported_version(*version));
  auto count = r.u32();
  if (!count) return std::unexpected(count.error());
  if (auto ok = r.require_items(*count, MIN_CONTOUR_BYTES); !ok) return std::unexpected(ok.error());
  if (*count > MAX_CONTOURS) return std::unexpected(PsdError::limit(Limit::ShcContoursRead));
  auto out = descriptor::vec_for_count<ShcContour>(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto kind = r.u32();
    if (!kind) return std::unexpected(kind.error());
    if (*kind != 1 && *kind != 2)
      return std::unexpected(PsdError::invalid(fmt::format("unknown contour version {}", *kind)));
    ShcContour c;
    auto name = read_name(r);
    if (!name) return std::unexpected(name.error());
    c.name = std::move(*name);
    auto n = r.u16();
    if (!n) return std::unexpected(n.error());
    if (auto ok = r.require_items(*n, *kind == 2 ? 5 : 4); !ok) return std::unexpected(ok.error());
    if (*n > MAX_POINTS) return std::unexpected(PsdError::limit(Limit::TooManyContourPoints));
    c.points.reserve(*n);
    for (std::uint32_t k = 0; k < *n; ++k) {
      const std::uint16_t output = *r.u16();
      const std::uint16_t input = *r.u16();
      c.points.push_back({static_cast<float>(std::min<std::uint16_t>(input, 255)),
                          static_cast<float>(std::min<std::uint16_t>(output, 255)), true});
    }
    if (*kind == 2)
      for (auto& p : c.points) p.corner = *r.u8() != 0;
    if (auto ok = r.skip(8); !ok) return std::unexpected(ok.error());
    out.push_back(std::move(c));
  }
  return out;
}

PsdResult<io::Bytes> write(std::span<const ShcContour> contours) {
  if (contours.size() > MAX_CONTOURS)
    return std::unexpected(PsdError::limit(Limit::ShcContoursToWrite));
  io::Bytes out;
  io::put_key(out, "8BFS");
  io::put_u16(out, 1);
  io::put_u32(out, static_cast<std::uint32_t>(contours.size()));
  for (const ShcContour& c : contours) {
    if (c.points.size() > MAX_POINTS)
      return std::unexpected(PsdError::limit(Limit::TooManyContourPoints));
    io::put_u32(out, 2);
    const auto units = io::utf16_units(c.name);
    io::put_u32(out, static_cast<std::uint32_t>(units.size() + 1));
    for (const std::uint16_t u : units) io::put_u16(out, u);
    io::put_u16(out, 0);
    io::put_u16(out, static_cast<std::uint16_t>(c.points.size()));
    for (const ShcPoint& p : c.points) {
      io::put_u16(out, grid(p.output));
      io::put_u16(out, grid(p.input));
    }
    for (const ShcPoint& p : c.points) io::put_u8(out, p.corner ? 1 : 0);
    io::put_u32(out, 0);
    io::put_u32(out, 255);
  }
  return out;
}

}  // namespace marblewick_psd::shc
