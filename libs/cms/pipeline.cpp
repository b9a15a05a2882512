// Stage pipeline evaluation. The colour lives in one buffer of
// 16 floats on the stack; a `Clut` stage uses a second scratch of 16. The Lab
// and XYZ conversions are in 32-bit floats, matrices in 64-bit floats.

#include <cmath>

#include "libs/base/panic.hpp"
#include "libs/cms/pipeline.hpp"

namespace marblewick_cms::pipeline {
namespace {

constexpr std::size_t kWork = 16;
using Buffer = std::array<float, kWork>;

// CIE constants rounded to 32 bits: 216/24389 and 24389/27.
constexpr float kEpsilon = static_cast<float>(216.0 / 24389.0);
constexpr float kKappa = static_cast<float>(24389.0 / 27.0);
constexpr float kWhiteX = 0.9642f;
constexpr float kWhiteY = 1.0f;
constexpr float kWhiteZ = 0.8249f;
// Legacy 16-bit Lab: 100 * 65535 / 65280 and 65535 / 256. XYZ: 65535 / 32768.
constexpr float kLabV2L = 100.390625f;
constexpr float kLabV2Ab = 255.99609375f;
constexpr float kXyzScale = 1.999969482421875f;

// Clamp to 0 ... 1, written out so that NaN stays NaN.
inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

inline float lab_f_inverse(float t) {
  const float t3 = t * t * t;
  return t3 > kEpsilon ? t3 : (116.0f * t - 16.0f) / kKappa;
}

inline float lab_f(float t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0f) / 116.0f; }

void apply_curves(const std::vector<curve::Curve>& curves, Buffer& buf) {
  const std::size_t count = curves.size() < kWork ? curves.size() : kWork;
  for (std::size_t k = 0; k < count; ++k) {
    const curve::Curve::Variant& c = curves[k].value;
    if (const auto* table = std::get_if<curve::Curve::Table>(&c)) {
      buf[k] = curve::table_eval(table->samples, buf[k]);
    } else if (!std::holds_alternative<curve::Curve::Identity>(c)) {
      buf[k] = static_cast<float>(curves[k].eval64(static_cast<double>(buf[k])));
    }
  }
}

void apply_inverse_curves(const std::vector<curve::Curve>& curves, Buffer& buf) {
  const std::size_t count = curves.size() < kWork ? curves.size() : kWork;
  for (std::size_t k = 0; k < count; ++k) {
    const curve::Curve::Variant& c = curves[k].value;
    if (const auto* table = std::get_if<curve::Curve::Table>(&c)) {
      buf[k] = curve::table_inverse(table->samples, buf[k]);
    } else if (!std::holds_alternative<curve::Curve::Identity>(c)) {
      buf[k] = static_cast<float>(curves[k].eval_inverse64(static_cast<double>(buf[k])));
    }
  }
}

void apply_matrix(const Stage::Matrix& m, Buffer& buf) {
  const std::size_t rows = m.rows, cols = m.cols;
  if (rows > kWork || cols > kWork) MW_PANIC("matrix stage with more than 16 rows or columns");
  if (m.coefficients.size() < rows * cols || m.offsets.size() < rows) {
    MW_PANIC("matrix stage with fewer coefficients or offsets than rows and columns");
  }
  std::array<double, kWork> x{};
  for (std::size_t c = 0; c < cols; ++c) x[c] = static_cast<double>(buf[c]);
  std::array<float, kWork> out{};
  const double* row = m.coefficients.data();
  for (std::size_t r = 0; r < rows; ++r, row += cols) {
    double acc = m.offsets[r];
    if (cols > 0) {
      acc = row[0] * x[0] + m.offsets[r];
      for (std::size_t c = 1; c < cols; ++c) acc = acc + row[c] * x[c];
    }
    out[r] = static_cast<float>(acc);
  }
  for (std::size_t r = 0; r < rows; ++r) buf[r] = out[r];
}

}  // namespace

Stage Stage::matrix3(const std::array<double, 9>& coefficients) {
  return Stage(Matrix{std::vector<double>(coefficients.begin(), coefficients.end()),
                      std::vector<double>(3, 0.0), 3, 3});
}

void Pipeline::eval(std::span<const float> input, std::span<float> output) const {
  if (inputs > kWork || outputs > kWork) MW_PANIC("pipeline with more than 16 inputs or outputs");
  if (input.size() < inputs) MW_PANIC("pipeline input shorter than the pipeline's inputs");
  if (output.size() < outputs) MW_PANIC("pipeline output shorter than the pipeline's outputs");

  Buffer buf{};
  for (std::size_t k = 0; k < inputs; ++k) buf[k] = input[k];
  std::size_t n = inputs;

  for (const Stage& stage : stages) {
    switch (stage.kind()) {
      case Stage::Kind::Curves:
        apply_curves(std::get<Stage::Curves>(stage.value).curves, buf);
        break;
      case Stage::Kind::InverseCurves:
        apply_inverse_curves(std::get<Stage::InverseCurves>(stage.value).curves, buf);
        break;
      case Stage::Kind::Matrix: {
        const Stage::Matrix& m = std::get<Stage::Matrix>(stage.value);
        apply_matrix(m, buf);
        n = m.rows;
        break;
      }
      case Stage::Kind::Clut: {
        const clut::Clut& table = std::get<Stage::Clut>(stage.value).clut;
        Buffer scratch{};
        for (std::size_t k = 0; k < n && k < kWork; ++k) scratch[k] = buf[k];
        table.eval(scratch, buf);
        n = table.outputs();
        break;
      }
      case Stage::Kind::LabToXyz: {
        const float fy = (buf[0] + 16.0f) / 116.0f;
        const float fx = fy + buf[1] / 500.0f;
        const float fz = fy - buf[2] / 200.0f;
        buf[0] = lab_f_inverse(fx) * kWhiteX;
        buf[1] = lab_f_inverse(fy) * kWhiteY;
        buf[2] = lab_f_inverse(fz) * kWhiteZ;
        n = 3;
        break;
      }
      case Stage::Kind::XyzToLab: {
        const float x = (buf[0] < 0.0f ? 0.0f : buf[0]) / kWhiteX;
        const float y = buf[1] < 0.0f ? 0.0f : buf[1];
        const float z = (buf[2] < 0.0f ? 0.0f : buf[2]) / kWhiteZ;
        const float fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
        buf[0] = 116.0f * fy - 16.0f;
        buf[1] = 500.0f * (fx - fy);
        buf[2] = 200.0f * (fy - fz);
        n = 3;
        break;
      }
      case Stage::Kind::DecodeLabV4:
        buf[0] = 100.0f * buf[0];
        buf[1] = 255.0f * buf[1] - 128.0f;
        buf[2] = 255.0f * buf[2] - 128.0f;
        n = 3;
        break;
      case Stage::Kind::EncodeLabV4:
        buf[0] = clamp01(buf[0] / 100.0f);
        buf[1] = clamp01((buf[1] + 128.0f) / 255.0f);
        buf[2] = clamp01((buf[2] + 128.0f) / 255.0f);
        n = 3;
        break;
      case Stage::Kind::DecodeLabV2:
        buf[0] = kLabV2L * buf[0];
        buf[1] = kLabV2Ab * buf[1] - 128.0f;
        buf[2] = kLabV2Ab * buf[2] - 128.0f;
        n = 3;
        break;
      case Stage::Kind::EncodeLabV2:
        buf[0] = clamp01(buf[0] / kLabV2L);
        buf[1] = clamp01((buf[1] + 128.0f) / kLabV2Ab);
        buf[2] = clamp01((buf[2] + 128.0f) / kLabV2Ab);
        n = 3;
        break;
      case Stage::Kind::DecodeXyz:
        for (std::size_t k = 0; k < 3; ++k) buf[k] = buf[k] * kXyzScale;
        n = 3;
        break;
      case Stage::Kind::EncodeXyz:
        for (std::size_t k = 0; k < 3; ++k) buf[k] = clamp01(buf[k] / kXyzScale);
        n = 3;
        break;
      case Stage::Kind::Clamp:
        for (std::size_t k = 0; k < n && k < kWork; ++k) buf[k] = clamp01(buf[k]);
        break;
    }
  }
  for (std::size_t k = 0; k < outputs; ++k) output[k] = buf[k];
}

}  // namespace marblewick_cms::pipeline
