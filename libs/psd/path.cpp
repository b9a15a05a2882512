#include "libs/psd/path.hpp"

#include <algorithm>
#include <cstddef>

#include "libs/base/num_cast.hpp"

namespace marblewick_psd::path {

namespace {

// 8.24 fixed point.
constexpr double kFixedOne = 16777216.0;
// A length record's count is a u16: longer subpaths keep their first knots.
constexpr std::size_t kMaxKnots = 65535;

void put16(std::array<std::uint8_t, 24>& data, std::size_t at, std::uint16_t v) {
  data[at] = static_cast<std::uint8_t>(v >> 8);
  data[at + 1] = static_cast<std::uint8_t>(v);
}

void put32(std::array<std::uint8_t, 24>& data, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) data[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint16_t get16(const std::array<std::uint8_t, 24>& data, std::size_t at) {
  return static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
}

std::int32_t get32(const std::array<std::uint8_t, 24>& data, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | data[at + i];
  return static_cast<std::int32_t>(v);
}

std::int32_t to_fixed(double v) {
  return marblewick_base::saturating_round<std::int32_t>(v * kFixedOne);
}

bool is_knot(std::uint16_t selector) {
  return selector == 1 || selector == 2 || selector == 4 || selector == 5;
}

}  // namespace

PathData PathData::from_subpaths(std::span<const PsdSubpath> subpaths, std::uint8_t initial_fill) {
  PathData out;
  out.records.push_back(PathRecord{6, {}});
  PathRecord fill{8, {}};
  put16(fill.data, 0, initial_fill);
  out.records.push_back(fill);
  for (const PsdSubpath& sub : subpaths) {
    const std::size_t count = std::min(sub.knots.size(), kMaxKnots);
    PathRecord length{static_cast<std::uint16_t>(sub.closed ? 0 : 3), {}};
    put16(length.data, 0, static_cast<std::uint16_t>(count));
    put16(length.data, 2, static_cast<std::uint16_t>(sub.operation));
    put16(length.data, 4, 1);
    out.records.push_back(length);
    for (std::size_t k = 0; k < count; ++k) {
      const PsdKnot& knot = sub.knots[k];
      const std::uint16_t selector = sub.closed ? (knot.linked ? 1 : 2) : (knot.linked ? 4 : 5);
      PathRecord rec{selector, {}};
      for (std::size_t p = 0; p < 3; ++p) {
        put32(rec.data, 8 * p, to_fixed(knot.points[p].y));
        put32(rec.data, 8 * p + 4, to_fixed(knot.points[p].x));
      }
      out.records.push_back(rec);
    }
  }
  return out;
}

std::vector<PsdSubpath> PathData::subpaths() const {
  std::vector<PsdSubpath> out;
  std::uint32_t announced = 0;
  for (const PathRecord& rec : records) {
    if (rec.selector == 0 || rec.selector == 3) {
      out.push_back(PsdSubpath{{}, static_cast<std::int16_t>(get16(rec.data, 2)), rec.selector == 0});
      announced = get16(rec.data, 0);
      continue;
    }
    if (!is_knot(rec.selector)) continue;
    const bool closed = rec.selector <= 2;
    // Announced knots join the current subpath whatever their kind; others
    // start a subpath of their own when the kind changes.
    if (announced == 0 && (out.empty() || out.back().closed != closed)) {
      out.push_back(PsdSubpath{{}, -1, closed});
    }
    if (announced > 0) --announced;
    PsdKnot knot;
    knot.linked = rec.selector == 1 || rec.selector == 4;
    for (std::size_t p = 0; p < 3; ++p) {
      knot.points[p].y = get32(rec.data, 8 * p) / kFixedOne;
      knot.points[p].x = get32(rec.data, 8 * p + 4) / kFixedOne;
    }
    out.back().knots.push_back(knot);
  }
  return out;
}

io::Bytes PathData::to_bytes() const {
  io::Bytes out;
  out.reserve(records.size() * 26);
  for (const PathRecord& rec : records) {
    io::put_u16(out, rec.selector);
    io::put_bytes(out, rec.data);
  }
  return out;
}

io::Bytes VectorMaskBlock::to_bytes() const {
  io::Bytes out;
  io::put_u32(out, version);
  io::put_u32(out, flags);
  const io::Bytes records = path.to_bytes();
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

}  // namespace marblewick_psd::path
