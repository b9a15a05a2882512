#include "libs/raw/opcodes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "libs/base/num_cast.hpp"
#include "libs/raw/bytes.hpp"

namespace marblewick_raw::opcodes {

namespace {

constexpr std::uint32_t kGainMapId = 9;
constexpr std::uint32_t kMaxOpcodes = 4096;
constexpr std::uint64_t kMaxPoints = 1u << 20;

}  // namespace

std::optional<GainMap> gain_map(std::span<const std::uint8_t> p) {
  const ByteView b(p);
  if (p.size() < 76) return std::nullopt;
  const auto u = [&](std::uint64_t at) -> std::uint64_t { return *b.u32(at, false); };
  const auto f = [&](std::uint64_t at) { return std::bit_cast<double>(*b.u64(at, false)); };
  GainMap m;
  m.top = u(0);
  m.left = u(4);
  m.bottom = u(8);
  m.right = u(12);
  m.plane = u(16);
  m.planes = u(20);
  m.row_pitch = u(24);
  m.col_pitch = u(28);
  m.map_points_v = u(32);
  m.map_points_h = u(36);
  m.map_spacing_v = f(40);
  m.map_spacing_h = f(48);
  m.map_origin_v = f(56);
  m.map_origin_h = f(64);
  m.map_planes = u(72);
  for (double v : {m.map_spacing_v, m.map_spacing_h, m.map_origin_v, m.map_origin_h}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  // Each factor is below 2^32: the first product fits, the second is checked.
  const auto n = marblewick_base::checked_mul(m.map_points_v * m.map_points_h, m.map_planes);
  if (!n || *n < 1 || *n > kMaxPoints) return std::nullopt;
  if (m.right <= m.left || m.bottom <= m.top) return std::nullopt;
  if (!(m.map_spacing_v > 0) || !(m.map_spacing_h > 0)) return std::nullopt;
  if (m.row_pitch == 0 || m.col_pitch == 0) return std::nullopt;
  if ((p.size() - 76) / 4 < *n) return std::nullopt;
  m.gains.reserve(static_cast<std::size_t>(*n));
  for (std::uint64_t i = 0; i < *n; ++i) {
    const float g = std::bit_cast<float>(*b.u32(76 + 4 * i, false));
    if (!std::isfinite(g)) return std::nullopt;
    m.gains.push_back(g);
  }
  return m;
}

std::string opcode_name(std::uint32_t id) {
  static constexpr const char* kNames[] = {"WarpRectilinear", "WarpFisheye", "FixVignetteRadial",
                                           "FixBadPixelsConstant", "FixBadPixelsList", "TrimBounds",
                                           "MapTable", "MapPolynomial", "GainMap", "DeltaPerRow",
                                           "DeltaPerColumn", "ScalePerRow", "ScalePerColumn",
                                           "WarpRectilinear2"};
  if (id >= 1 && id <= 14) return kNames[id - 1];
  return fmt::format("opcode {}", id);
}

OpcodeList read_list(std::span<const std::uint8_t> bytes) {
  OpcodeList out;
  const ByteView b(bytes);
  const auto count = b.u32(0, false);
  if (!count) return out;
  const std::uint32_t n = std::min(*count, kMaxOpcodes);
  std::uint64_t at = 4;
  const auto note = [&](std::string name) {
    if (std::find(out.not_applied.begin(), out.not_applied.end(), name) == out.not_applied.end()) {
      out.not_applied.push_back(std::move(name));
    }
  };
  for (std::uint32_t k = 0; k < n; ++k) {
    const auto id = b.u32(at, false);
    const auto length = b.u32(at + 12, false);
    if (!id || !length) break;
    const auto params = b.range(at + 16, *length);
    if (!params) break;
    at += 16 + std::uint64_t{*length};
    if (*id == kGainMapId) {
      if (auto m = gain_map(*params)) {
        out.gain_maps.push_back(std::move(*m));
        continue;
      }
    }
    note(opcode_name(*id));
  }
  return out;
}

}  // namespace marblewick_raw::opcodes
