// lut8Type ("mft1") and lut16Type ("mft2"): an optional 3 x 3 matrix, input
// tables, a CLUT with the same grid on every input, output tables. Curves
// that are not tables of exactly the layout's length are resampled.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "libs/cms/profile.hpp"
#include "libs/cms/write.hpp"
#include "libs/cms/write/numbers.hpp"
#include "libs/cms/write/tags.hpp"

namespace marblewick_cms::write::detail {

namespace {

struct MftElements {
  const Stage::Matrix* matrix = nullptr;
  const Stage::Curves* input = nullptr;
  const Clut* clut = nullptr;
  const Stage::Curves* output = nullptr;
};

// [Curves, Clut, Curves] or [Matrix 3 x 3, Curves, Clut, Curves], with one
// grid size on every input that a byte can hold and as many table curves as
// the CLUT has inputs and outputs.
std::optional<MftElements> match_mft(std::span<const Stage> stages) {
  MftElements e;
  if (stages.size() == 4) {
    e.matrix = stages[0].get_if<Stage::Matrix>();
    if (!e.matrix || e.matrix->rows != 3 || e.matrix->cols != 3 ||
        e.matrix->coefficients.size() != 9) {
      return std::nullopt;
    }
    stages = stages.subspan(1);
  }
  if (stages.size() != 3) return std::nullopt;
  e.input = stages[0].get_if<Stage::Curves>();
  const auto* clut = stages[1].get_if<Stage::Clut>();
  e.output = stages[2].get_if<Stage::Curves>();
  if (!e.input || !clut || !e.output) return std::nullopt;
  e.clut = &clut->clut;

  const std::vector<std::uint32_t>& grid = e.clut->grid();
  if (grid.empty() || grid[0] < 1 || grid[0] > 255) return std::nullopt;
  if (!std::ranges::all_of(grid, [&](std::uint32_t g) { return g == grid[0]; })) {
    return std::nullopt;
  }
  if (e.input->curves.size() != e.clut->inputs() || e.output->curves.size() != e.clut->outputs()) {
    return std::nullopt;
  }
  if (e.clut->data().size() > max_clut_values) return std::nullopt;
  return e;
}

std::uint32_t natural_size(const Curve& curve) {
  switch (curve.kind()) {
    case Curve::Kind::Identity:
      return 2;
    case Curve::Kind::Gamma:
    case Curve::Kind::Parametric:
      return 1024;
    case Curve::Kind::Table:
      break;
  }
  const std::size_t n = curve.get_if<Curve::Table>()->samples.size();
  return n > 4096 ? 4096 : static_cast<std::uint32_t>(n);
}

// The n table values of one curve: a table of exactly n samples as it is,
// anything else evaluated at i / (n - 1) and rounded to single precision.
template <class Put>
void put_table(const Curve& curve, std::uint32_t n, Put&& put) {
  if (const auto* table = curve.get_if<Curve::Table>(); table && table->samples.size() == n) {
    for (float v : table->samples) put(v);
    return;
  }
  const double last = static_cast<double>(n - 1);
  for (std::uint32_t i = 0; i < n; ++i) {
    put(static_cast<float>(curve.eval64(static_cast<double>(i) / last)));
  }
}

}  // namespace

std::uint32_t mft2_table_size(const std::vector<Curve>& curves) {
  std::uint32_t n = 2;
  for (const Curve& c : curves) n = std::max(n, natural_size(c));
  return n;
}

std::optional<Bytes> lut_mft(std::span<const Stage> stages, Precision precision) {
  const std::optional<MftElements> matched = match_mft(stages);
  if (!matched) return std::nullopt;
  const MftElements& e = *matched;
  const bool wide = precision == Precision::Bits16;
  const std::uint32_t n_in = wide ? mft2_table_size(e.input->curves) : 256;
  const std::uint32_t n_out = wide ? mft2_table_size(e.output->curves) : 256;

  Bytes out;
  const std::size_t values =
      (e.input->curves.size() * n_in + e.clut->data().size() + e.output->curves.size() * n_out);
  out.reserve(52 + values * (wide ? 2 : 1));
  put_sig(out, wide ? "mft2" : "mft1");
  put_u32(out, 0);
  put_u8(out, static_cast<std::uint8_t>(e.clut->inputs()));
  put_u8(out, static_cast<std::uint8_t>(e.clut->outputs()));
  put_u8(out, static_cast<std::uint8_t>(e.clut->grid()[0]));
  put_u8(out, 0);
  if (e.matrix) {
    for (double v : e.matrix->coefficients) put_s15_fixed16(out, v);
  } else {
    for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}) put_s15_fixed16(out, v);
  }
  if (wide) {
    put_u16(out, static_cast<std::uint16_t>(n_in));
    put_u16(out, static_cast<std::uint16_t>(n_out));
  }

  const auto put = [&](float v) {
    if (wide) {
      put_u16(out, normalised16(v));
    } else {
      put_u8(out, normalised8(v));
    }
  };
  for (const Curve& c : e.input->curves) put_table(c, n_in, put);
  for (float v : e.clut->data()) put(v);
  for (const Curve& c : e.output->curves) put_table(c, n_out, put);
  return out;
}

}  // namespace marblewick_cms::write::detail

namespace marblewick_cms::write {

std::optional<Bytes> encode_mft(const profile::Lut& lut, Precision precision) {
  return detail::lut_mft(lut.stages, precision);
}

}  // namespace marblewick_cms::write
