// Pipeline simplification (`Pipeline::optimize`): one pass over
// the stages that builds the new list like a stack, so nested inverse pairs
// cancel and stages dropped as identities let their neighbours meet.

#include <cmath>

#include "libs/cms/pipeline.hpp"

namespace marblewick_cms::pipeline {
namespace {

using Kind = Stage::Kind;

bool is_identity_curves(const std::vector<curve::Curve>& curves) {
  for (const curve::Curve& c : curves) {
    if (!curve_counts_as_identity(c)) return false;
  }
  return true;  // also for a stage with no curves
}

bool is_3x3(const Stage::Matrix& m) {
  return m.rows == 3 && m.cols == 3 && m.coefficients.size() >= 9 && m.offsets.size() >= 3;
}

bool is_identity_matrix(const Stage::Matrix& m) {
  if (!is_3x3(m)) return false;
  for (std::size_t r = 0; r < 3; ++r) {
    if (!(std::abs(m.offsets[r]) < 1e-12)) return false;
  }
  for (std::size_t k = 0; k < 9; ++k) {
    const double target = (k == 0 || k == 4 || k == 8) ? 1.0 : 0.0;
    if (!(std::abs(m.coefficients[k] - target) < 1e-12)) return false;
  }
  return true;
}

// The partner of a fixed conversion, or the stage's own kind when it has none.
Kind partner(Kind k) {
  switch (k) {
    case Kind::LabToXyz: return Kind::XyzToLab;
    case Kind::XyzToLab: return Kind::LabToXyz;
    case Kind::DecodeLabV4: return Kind::EncodeLabV4;
    case Kind::EncodeLabV4: return Kind::DecodeLabV4;
    case Kind::DecodeLabV2: return Kind::EncodeLabV2;
    case Kind::EncodeLabV2: return Kind::DecodeLabV2;
    case Kind::DecodeXyz: return Kind::EncodeXyz;
    case Kind::EncodeXyz: return Kind::DecodeXyz;
    default: return k;
  }
}

bool is_conversion(Kind k) { return partner(k) != k; }

// The product of `last` (applied first) and `next`: coefficients C*L and
// offsets C*l + c, written into `last`.
void fold_into(Stage::Matrix& last, const Stage::Matrix& next) {
  const std::vector<double>& L = last.coefficients;
  const std::vector<double>& l = last.offsets;
  const std::vector<double>& C = next.coefficients;
  const std::vector<double>& c = next.offsets;
  std::vector<double> coefficients(9);
  std::vector<double> offsets(3);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      coefficients[3 * i + j] =
          C[3 * i] * L[j] + C[3 * i + 1] * L[3 + j] + C[3 * i + 2] * L[6 + j];
    }
    offsets[i] = C[3 * i] * l[0] + C[3 * i + 1] * l[1] + C[3 * i + 2] * l[2] + c[i];
  }
  last.coefficients = std::move(coefficients);
  last.offsets = std::move(offsets);
  last.rows = 3;
  last.cols = 3;
}

}  // namespace

bool curve_counts_as_identity(const curve::Curve& c) {
  switch (c.kind()) {
    case curve::Curve::Kind::Identity:
      return true;
    case curve::Curve::Kind::Gamma:
      return std::abs(c.get_if<curve::Curve::Gamma>()->g - 1.0) < 1e-9;
    case curve::Curve::Kind::Parametric: {
      const auto* p = c.get_if<curve::Curve::Parametric>();
      return p->function_type == 0 && std::abs(p->params[0] - 1.0) < 1e-9;
    }
    case curve::Curve::Kind::Table: {
      const std::vector<float>& s = c.get_if<curve::Curve::Table>()->samples;
      const std::size_t n = s.size();
      if (n < 2) return true;
      const double span = static_cast<double>(n - 1);
      for (std::size_t k = 0; k < n; ++k) {
        const double expected = static_cast<double>(k) / span;
        if (!(std::abs(static_cast<double>(s[k]) - expected) < 1.0 / 65535.0)) return false;
      }
      return true;
    }
  }
  return false;
}

void Pipeline::optimize() {
  std::vector<Stage> out;
  out.reserve(stages.size());
  for (Stage& stage : stages) {
    // Steps 1 and 2: identities go.
    if (const auto* s = stage.get_if<Stage::Curves>()) {
      if (is_identity_curves(s->curves)) continue;
    } else if (const auto* s = stage.get_if<Stage::InverseCurves>()) {
      if (is_identity_curves(s->curves)) continue;
    } else if (const auto* m = stage.get_if<Stage::Matrix>()) {
      if (is_identity_matrix(*m)) continue;
    }
    // Step 4: nothing to meet yet.
    if (out.empty()) {
      out.push_back(std::move(stage));
      continue;
    }
    // Step 3: meet the end of the new list.
    Stage& last = out.back();
    const Kind kind = stage.kind();
    if (is_conversion(kind) && last.kind() == partner(kind)) {
      out.pop_back();
      continue;
    }
    const auto* m = stage.get_if<Stage::Matrix>();
    auto* last_m = last.get_if<Stage::Matrix>();
    if (m && last_m && is_3x3(*m) && is_3x3(*last_m)) {
      fold_into(*last_m, *m);
      continue;
    }
    out.push_back(std::move(stage));
  }
  stages = std::move(out);
}

}  // namespace marblewick_cms::pipeline
