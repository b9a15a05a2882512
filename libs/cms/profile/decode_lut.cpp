// Lookup tags: lut8Type ("mft1"), lut16Type ("mft2"), lutAtoBType ("mAB ")
// and lutBtoAType ("mBA "), each decoded into a list of stages.

#include <cmath>
#include <string>

#include "libs/cms/clut.hpp"
#include "libs/cms/profile/decode.hpp"

namespace marblewick_cms::profile {
namespace {

using pipeline::Stage;

template <class T>
std::unexpected<CmsError> fail(std::expected<T, CmsError>& e) {
  return std::unexpected(std::move(e.error()));
}

// `first` times every factor, or none when that exceeds `limit` (no overflow
// on the way: each partial product stays at or below the limit).
std::optional<std::uint64_t> product_within(std::span<const std::uint32_t> factors,
                                            std::uint64_t first, std::uint64_t limit) {
  std::uint64_t total = first;
  if (total > limit) return std::nullopt;
  for (const std::uint32_t f : factors) {
    if (f != 0 && total > limit / f) return std::nullopt;
    total *= f;
  }
  return total;
}

Stage curves_stage(std::vector<curve::Curve> curves) {
  return Stage(Stage::Curves{std::move(curves)});
}

// --- lut8 and lut16 ---

// Reads `count` tables of `entries` samples each from `pos`, advancing it.
std::expected<std::vector<curve::Curve>, CmsError> read_mft_tables(Bytes tag, std::size_t& pos,
                                                                   std::uint32_t count,
                                                                   std::uint32_t entries,
                                                                   bool wide) {
  const std::size_t sample_size = wide ? 2 : 1;
  std::vector<curve::Curve> curves;
  curves.reserve(count);
  for (std::uint32_t c = 0; c < count; ++c) {
    const std::size_t end = pos + std::size_t{entries} * sample_size;
    if (end > tag.size()) return std::unexpected(CmsError::truncated());
    std::vector<float> samples(entries);
    for (std::size_t k = 0; k < entries; ++k) {
      samples[k] = wide ? read_sample16(tag, pos + 2 * k) : read_sample8(tag, pos + k);
    }
    curves.push_back(curve::Curve::table(std::move(samples)));
    pos = end;
  }
  return curves;
}

// Whether the nine numbers at bytes 12-47 are the identity within 1e-6 (a
// NaN element is not).
bool mft_matrix_is_identity(const std::array<double, 9>& m) {
  for (std::size_t k = 0; k < 9; ++k) {
    const double id = (k % 4 == 0) ? 1.0 : 0.0;
    if (!(std::fabs(m[k] - id) < 1e-6)) return false;
  }
  return true;
}

std::expected<Lut, CmsError> parse_mft(Bytes tag, LutDirection direction, bool wide) {
  if (tag.size() < 11) return std::unexpected(CmsError::truncated());
  const std::uint32_t in = tag[8], out = tag[9], grid = tag[10];
  if (in < 1 || in > 15 || out < 1 || out > 15 || grid == 0) {
    return std::unexpected(CmsError::invalid("bad lut dimensions"));
  }
  if (tag.size() < 48) return std::unexpected(CmsError::truncated());
  std::uint32_t n_in = 256, n_out = 256;
  std::size_t pos = 48;
  if (wide) {
    if (tag.size() < 52) return std::unexpected(CmsError::truncated());
    n_in = read_u16(tag, 48);
    n_out = read_u16(tag, 50);
    if (n_in < 2 || n_in > 4096 || n_out < 2 || n_out > 4096) {
      return std::unexpected(CmsError::invalid("bad lut16 table size"));
    }
    pos = 52;
  }

  auto input_tables = read_mft_tables(tag, pos, in, n_in, wide);
  if (!input_tables) return fail(input_tables);

  const std::vector<std::uint32_t> grids(in, grid);
  const auto values = product_within(grids, out, kMaxClutValues);
  if (!values) return std::unexpected(CmsError::invalid("CLUT too large"));
  const std::size_t clut_bytes = static_cast<std::size_t>(*values) * (wide ? 2 : 1);
  if (pos + clut_bytes > tag.size()) return std::unexpected(CmsError::truncated());
  std::vector<float> data(static_cast<std::size_t>(*values));
  for (std::size_t k = 0; k < data.size(); ++k) {
    data[k] = wide ? read_sample16(tag, pos + 2 * k) : read_sample8(tag, pos + k);
  }
  pos += clut_bytes;

  auto output_tables = read_mft_tables(tag, pos, out, n_out, wide);
  if (!output_tables) return fail(output_tables);

  Lut lut;
  lut.inputs = in;
  lut.outputs = out;
  lut.kind = wide ? LutKind::Lut16 : LutKind::Lut8;
  lut.stages.reserve(4);
  // The matrix only ever applies to XYZ input, i.e. the connection-space
  // side of a BToA lookup.
  if (direction == LutDirection::PcsToDevice && in == 3) {
    std::array<double, 9> m{};
    for (std::size_t k = 0; k < 9; ++k) m[k] = read_s15f16(tag, 12 + 4 * k);
    if (!mft_matrix_is_identity(m)) lut.stages.push_back(Stage::matrix3(m));
  }
  lut.stages.push_back(curves_stage(std::move(*input_tables)));
  lut.stages.push_back(Stage(Stage::Clut{clut::Clut(grids, out, std::move(data))}));
  lut.stages.push_back(curves_stage(std::move(*output_tables)));
  return lut;
}

// --- lutAtoB and lutBtoA ---

struct AbOffsets {
  std::uint32_t b, matrix, m, clut, a;
};

std::expected<void, CmsError> push_curves(std::vector<Stage>& stages, Bytes tag,
                                          std::uint32_t offset, std::uint32_t n) {
  auto curves = parse_curves_at(tag, offset, n);
  if (!curves) return fail(curves);
  stages.push_back(curves_stage(std::move(*curves)));
  return {};
}

std::expected<void, CmsError> push_stage(std::vector<Stage>& stages,
                                         std::expected<Stage, CmsError> stage) {
  if (!stage) return fail(stage);
  stages.push_back(std::move(*stage));
  return {};
}

// Evaluated A curves, CLUT, M curves, matrix, B curves.
std::expected<void, CmsError> parse_atob(std::vector<Stage>& s, Bytes tag, const AbOffsets& at,
                                         std::uint32_t in, std::uint32_t out) {
  if (at.clut != 0) {
    if (at.a == 0) return std::unexpected(CmsError::invalid("lutAtoB with CLUT but no A curves"));
    if (auto r = push_curves(s, tag, at.a, in); !r) return r;
    if (auto r = push_stage(s, lut_ab_clut(tag, at.clut, in, out)); !r) return r;
  } else if (in != out) {
    return std::unexpected(CmsError::invalid("lutAtoB without CLUT changes channel count"));
  }
  if (at.matrix != 0) {
    if (auto r = push_curves(s, tag, at.m, out); !r) return r;
    if (auto r = push_stage(s, lut_ab_matrix(tag, at.matrix)); !r) return r;
  }
  if (at.b == 0) return std::unexpected(CmsError::invalid("lutAtoB without B curves"));
  return push_curves(s, tag, at.b, out);
}

// Evaluated B curves, matrix, M curves, CLUT, A curves.
std::expected<void, CmsError> parse_btoa(std::vector<Stage>& s, Bytes tag, const AbOffsets& at,
                                         std::uint32_t in, std::uint32_t out) {
  if (at.b == 0) return std::unexpected(CmsError::invalid("lutBtoA without B curves"));
  if (auto r = push_curves(s, tag, at.b, in); !r) return r;
  if (at.matrix != 0) {
    if (auto r = push_stage(s, lut_ab_matrix(tag, at.matrix)); !r) return r;
    if (auto r = push_curves(s, tag, at.m, in); !r) return r;
  }
  if (at.clut != 0) {
    if (at.a == 0) return std::unexpected(CmsError::invalid("lutBtoA with CLUT but no A curves"));
    if (auto r = push_stage(s, lut_ab_clut(tag, at.clut, in, out)); !r) return r;
    return push_curves(s, tag, at.a, out);
  }
  if (in != out) {
    return std::unexpected(CmsError::invalid("lutBtoA without CLUT changes channel count"));
  }
  return {};
}

std::expected<Lut, CmsError> parse_ab(Bytes tag, bool atob) {
  if (tag.size() < 10) return std::unexpected(CmsError::truncated());
  const std::uint32_t in = tag[8], out = tag[9];
  if (in < 1 || in > 15 || out < 1 || out > 15) {
    return std::unexpected(CmsError::invalid("bad lutAB dimensions"));
  }
  if (tag.size() < 32) return std::unexpected(CmsError::truncated());
  const AbOffsets at{read_u32(tag, 12), read_u32(tag, 16), read_u32(tag, 20), read_u32(tag, 24),
                     read_u32(tag, 28)};
  Lut lut;
  lut.inputs = in;
  lut.outputs = out;
  lut.kind = LutKind::LutAB;
  auto done = atob ? parse_atob(lut.stages, tag, at, in, out)
                   : parse_btoa(lut.stages, tag, at, in, out);
  if (!done) return std::unexpected(std::move(done.error()));
  return lut;
}

}  // namespace

std::expected<Stage, CmsError> lut_ab_clut(Bytes tag, std::uint64_t offset, std::uint32_t inputs,
                                           std::uint32_t outputs) {
  if (offset + 20 > tag.size()) return std::unexpected(CmsError::truncated());
  const auto at = static_cast<std::size_t>(offset);
  std::vector<std::uint32_t> grid(inputs);
  for (std::uint32_t k = 0; k < inputs; ++k) {
    grid[k] = tag[at + k];
    if (grid[k] == 0) return std::unexpected(CmsError::invalid("zero grid points"));
  }
  const auto values = product_within(grid, outputs, kMaxClutValues);
  if (!values) return std::unexpected(CmsError::invalid("CLUT too large"));
  const std::uint32_t precision = tag[at + 16];
  if (precision != 1 && precision != 2) {
    return std::unexpected(CmsError::invalid("CLUT precision " + std::to_string(precision)));
  }
  const std::size_t start = at + 20;
  const std::size_t count = static_cast<std::size_t>(*values);
  if (start + count * precision > tag.size()) return std::unexpected(CmsError::truncated());
  std::vector<float> data(count);
  for (std::size_t k = 0; k < count; ++k) {
    data[k] = precision == 1 ? read_sample8(tag, start + k) : read_sample16(tag, start + 2 * k);
  }
  return Stage(Stage::Clut{clut::Clut(std::move(grid), outputs, std::move(data))});
}

std::expected<Stage, CmsError> lut_ab_matrix(Bytes tag, std::uint64_t offset) {
  if (offset + 48 > tag.size()) return std::unexpected(CmsError::truncated());
  const auto at = static_cast<std::size_t>(offset);
  Stage::Matrix m;
  m.rows = 3;
  m.cols = 3;
  m.coefficients.resize(9);
  m.offsets.resize(3);
  for (std::size_t k = 0; k < 9; ++k) m.coefficients[k] = read_s15f16(tag, at + 4 * k);
  for (std::size_t k = 0; k < 3; ++k) m.offsets[k] = read_s15f16(tag, at + 36 + 4 * k);
  return Stage(std::move(m));
}

std::expected<Lut, CmsError> parse_lut(Bytes tag, LutDirection direction) {
  if (tag.size() < 4) return std::unexpected(CmsError::truncated());
  switch (read_u32(tag, 0)) {
    case sig("mft1"):
      return parse_mft(tag, direction, false);
    case sig("mft2"):
      return parse_mft(tag, direction, true);
    case sig("mAB "):
      return parse_ab(tag, true);
    case sig("mBA "):
      return parse_ab(tag, false);
    default:
      return std::unexpected(
          CmsError::unsupported("LUT type " + debug_quoted(signature_text(read_u32(tag, 0)))));
  }
}

}  // namespace marblewick_cms::profile
