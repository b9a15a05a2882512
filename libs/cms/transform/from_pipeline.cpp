// Turning a linked pipeline into a transform: optimise it, peel inverted
// output curves off its end into tables, then pick the fastest form that
// reproduces the rest (matrix/shaper, one baked table, or the pipeline).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "libs/cms/transform/construct.hpp"

namespace marblewick_cms::transform {
namespace {

using pipeline::Stage;

constexpr std::size_t kMaxTableChannels = 15;

// NaN counts as 0 so that every table entry is a usable value.
float clamp_entry(double v) {
  if (!(v > 0.0)) return 0.0f;
  return v < 1.0 ? static_cast<float>(v) : 1.0f;
}

// Table c, entry k: the inverse of curve c at (k / 4095)^4. The quartic
// spacing puts most samples near black, where inverse curves are steepest.
std::vector<std::array<float, kOutputCurveSize>> output_tables(
    const std::vector<curve::Curve>& curves) {
  std::vector<std::array<float, kOutputCurveSize>> tables(curves.size());
  for (std::size_t c = 0; c < curves.size(); ++c) {
    for (std::size_t k = 0; k < kOutputCurveSize; ++k) {
      const double t = static_cast<double>(k) / static_cast<double>(kOutputCurveSize - 1);
      tables[c][k] = clamp_entry(curves[c].eval_inverse64(t * t * t * t));
    }
  }
  return tables;
}

// A matrix the f32 evaluation can run: at most 16 rows and columns, enough
// coefficients and offsets. Anything else is left to the pipeline form,
// whose own checks report it.
bool matrix_fits(const Stage::Matrix& m) {
  return m.rows <= kMaxChannels && m.cols <= kMaxChannels &&
         m.coefficients.size() >= static_cast<std::size_t>(m.rows) * m.cols &&
         m.offsets.size() >= m.rows;
}

const Stage::Curves* curves_of(const Stage& s, std::uint32_t count) {
  const auto* curves = s.get_if<Stage::Curves>();
  return curves && curves->curves.size() == count ? curves : nullptr;
}

const Stage::Matrix* matrix_of(const Stage& s) {
  const auto* m = s.get_if<Stage::Matrix>();
  return m && matrix_fits(*m) ? m : nullptr;
}

// The matrix/shaper patterns: curves, a matrix, or curves then a matrix.
std::optional<Core> shaper_form(const std::vector<Stage>& stages, std::uint32_t in_channels) {
  if (stages.size() == 1) {
    if (const auto* c = curves_of(stages[0], in_channels)) return Core{shaper(c->curves, nullptr)};
    if (const auto* m = matrix_of(stages[0])) return Core{shaper({}, m)};
  }
  if (stages.size() == 2) {
    const auto* c = curves_of(stages[0], in_channels);
    const auto* m = matrix_of(stages[1]);
    if (c && m) return Core{shaper(c->curves, m)};
  }
  return std::nullopt;
}

// Samples `stages` on the grid of `in_channels` inputs (last input fastest).
std::optional<clut::Clut> bake(std::vector<Stage> stages, std::uint32_t in_channels) {
  const std::uint32_t outputs = walk_outputs(stages, in_channels);
  if (outputs < 1 || outputs > kMaxTableChannels) return std::nullopt;
  const std::uint32_t g = kBakeGrid[in_channels];
  const std::vector<std::uint32_t> grid(in_channels, g);
  std::size_t nodes = 1;
  for (std::uint32_t d = 0; d < in_channels; ++d) nodes *= g;

  const pipeline::Pipeline rest{std::move(stages), in_channels, outputs};
  std::vector<float> data(nodes * outputs);
  std::array<float, kMaxChannels> point{}, values{};
  for (std::size_t n = 0; n < nodes; ++n) {
    std::size_t digits = n;
    for (std::uint32_t d = in_channels; d-- > 0;) {
      const std::size_t index = digits % g;
      digits /= g;
      point[d] = static_cast<float>(index) / static_cast<float>(g - 1);
    }
    rest.eval(point, values);
    std::copy_n(values.begin(), outputs, data.begin() + static_cast<std::ptrdiff_t>(n * outputs));
  }
  return clut::Clut(grid, outputs, std::move(data));
}

// Per input: the lower node and the fraction of each 8-bit sample, so that
// bulk 8-bit conversion skips the grid arithmetic.
std::vector<std::array<CellEntry, 256>> cell_tables(const clut::Clut& table) {
  std::vector<std::array<CellEntry, 256>> tables(table.inputs());
  for (std::uint32_t d = 0; d < table.inputs(); ++d) {
    const std::uint32_t g = table.grid()[d];
    const std::size_t stride = table.strides()[d];
    for (std::uint32_t v = 0; v < 256; ++v) {
      const float p = (static_cast<float>(v) / 255.0f) * static_cast<float>(g - 1);
      const float lo = std::min(std::floor(p), static_cast<float>(g - 2));
      tables[d][v] = CellEntry{static_cast<std::uint32_t>(static_cast<std::size_t>(lo) * stride),
                               p - lo};
    }
  }
  return tables;
}

}  // namespace

std::uint32_t walk_outputs(std::span<const Stage> stages, std::uint32_t inputs) {
  std::uint32_t n = inputs;
  for (const Stage& s : stages) {
    if (const auto* m = s.get_if<Stage::Matrix>()) n = m->rows;
    if (const auto* t = s.get_if<Stage::Clut>()) n = t->clut.outputs();
  }
  return n;
}

Core::MatrixShaper shaper(std::span<const curve::Curve> curves, const Stage::Matrix* matrix) {
  Core::MatrixShaper out;
  out.input_tables_u8.resize(curves.size());
  out.input_curves.resize(curves.size());
  for (std::size_t c = 0; c < curves.size(); ++c) {
    const curve::Curve& curve = curves[c];
    for (std::size_t k = 0; k < 256; ++k) {
      out.input_tables_u8[c][k] = static_cast<float>(curve.eval64(static_cast<double>(k) / 255.0));
    }
    for (std::size_t k = 0; k + 1 < kInputCurveSize; ++k) {
      out.input_curves[c][k] = static_cast<float>(
          curve.eval64(static_cast<double>(k) / static_cast<double>(kInputCurveSize - 1)));
    }
    out.input_curves[c][kInputCurveSize - 1] = static_cast<float>(curve.eval64(1.0));
  }
  if (matrix) {
    ShaperMatrix m;
    m.rows = matrix->rows;
    m.cols = matrix->cols;
    for (const double v : matrix->coefficients) m.coefficients.push_back(static_cast<float>(v));
    for (const double v : matrix->offsets) m.offsets.push_back(static_cast<float>(v));
    out.matrix = std::move(m);
  }
  return out;
}

Transform Transform::from_pipeline(pipeline::Pipeline linked, TransformOptions options) {
  linked.optimize();
  Transform t;
  t.in_channels = linked.inputs;
  t.out_channels = linked.outputs;
  t.options = options;
  std::vector<Stage> stages = linked.stages;
  t.pipeline = std::move(linked);

  if (!stages.empty()) {
    if (const auto* inv = stages.back().get_if<Stage::InverseCurves>();
        inv && inv->curves.size() == t.out_channels) {
      t.output_curves = output_tables(inv->curves);
      stages.pop_back();
      // The table lookup clamps anyway.
      if (!stages.empty() && stages.back().kind() == Stage::Kind::Clamp) stages.pop_back();
    }
  }
  if (stages.empty()) {
    t.core = Core{Core::MatrixShaper{}};
    return t;
  }

  if (auto fast = shaper_form(stages, t.in_channels)) {
    t.core = std::move(*fast);
    return t;
  }
  const bool has_table = std::any_of(stages.begin(), stages.end(), [](const Stage& s) {
    return s.kind() == Stage::Kind::Clut;
  });
  if (has_table && t.in_channels >= 1 && t.in_channels <= 4) {
    if (auto table = bake(std::move(stages), t.in_channels)) {
      if (table->inputs() >= 2) t.cell_tables_u8 = cell_tables(*table);
      t.core = Core{Core::Clut{std::move(*table)}};
      return t;
    }
  }
  t.core = Core{Core::Pipeline{}};
  return t;
}

}  // namespace marblewick_cms::transform
