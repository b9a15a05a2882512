#pragma once
// Stage pipeline and optimiser (module `pipeline`): `Stage`, one
// step of a colour conversion, and `Pipeline`, an ordered list of stages with
// its channel counts, evaluated one colour at a time in a working buffer of
// 16 floats and simplified once by `Pipeline::optimize`.
//
// Encodings: "normalised" values are the ICC 16-bit encodings / 65535 (what
// lookup tables hold); Lab is real CIE Lab (L 0 ... 100); XYZ is real XYZ
// with the D50 white at (0.9642, 1, 0.8249).

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "libs/cms/clut.hpp"
#include "libs/cms/curve.hpp"

namespace marblewick_cms::pipeline {

// One step of a conversion: a tagged value with thirteen kinds, numbered as
// in order (`Stage::Kind`). Stages are values: a copy copies curves,
// coefficients and tables.
struct Stage {
  // 0: channel k goes through curve k, forward.
  struct Curves {
    std::vector<curve::Curve> curves;
    bool operator==(const Curves&) const = default;
  };
  // 1: channel k goes through the inverse of curve k.
  struct InverseCurves {
    std::vector<curve::Curve> curves;
    bool operator==(const InverseCurves&) const = default;
  };
  // 2: `cols` channels in, `rows` out: out = coefficients * in + offsets.
  // `coefficients` is row-major (rows * cols values), `offsets` one per row.
  struct Matrix {
    std::vector<double> coefficients;
    std::vector<double> offsets;
    std::uint32_t rows = 0;
    std::uint32_t cols = 0;
    bool operator==(const Matrix&) const = default;
  };
  // 3: the table's inputs in, its outputs out.
  struct Clut {
    ::marblewick_cms::clut::Clut clut;
    bool operator==(const Clut&) const = default;
  };
  // 4 to 11: the fixed conversions between connection-space encodings
  // (3 channels out), and 12: every current channel clamped to 0 ... 1.
  struct LabToXyz {
    bool operator==(const LabToXyz&) const = default;
  };
  struct XyzToLab {
    bool operator==(const XyzToLab&) const = default;
  };
  struct DecodeLabV4 {
    bool operator==(const DecodeLabV4&) const = default;
  };
  struct EncodeLabV4 {
    bool operator==(const EncodeLabV4&) const = default;
  };
  struct DecodeLabV2 {
    bool operator==(const DecodeLabV2&) const = default;
  };
  struct EncodeLabV2 {
    bool operator==(const EncodeLabV2&) const = default;
  };
  struct DecodeXyz {
    bool operator==(const DecodeXyz&) const = default;
  };
  struct EncodeXyz {
    bool operator==(const EncodeXyz&) const = default;
  };
  struct Clamp {
    bool operator==(const Clamp&) const = default;
  };

  using Variant = std::variant<Curves, InverseCurves, Matrix, Clut, LabToXyz, XyzToLab,
                               DecodeLabV4, EncodeLabV4, DecodeLabV2, EncodeLabV2, DecodeXyz,
                               EncodeXyz, Clamp>;
  enum class Kind : std::uint8_t {
    Curves = 0,
    InverseCurves = 1,
    Matrix = 2,
    Clut = 3,
    LabToXyz = 4,
    XyzToLab = 5,
    DecodeLabV4 = 6,
    EncodeLabV4 = 7,
    DecodeLabV2 = 8,
    EncodeLabV2 = 9,
    DecodeXyz = 10,
    EncodeXyz = 11,
    Clamp = 12,
  };

  Variant value;

  // A stage from any of its kinds: Stage(Stage::Clamp{}),
  // Stage(Stage::Curves{{curve_a, curve_b}}).
  template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, Stage> &&
             std::is_constructible_v<Variant, T &&>)
  Stage(T&& kind) : value(std::forward<T>(kind)) {}

  // A `Matrix` stage with the nine coefficients as a 3 x 3 matrix (row-major),
  // three zero offsets, rows = cols = 3.
  static Stage matrix3(const std::array<double, 9>& coefficients);

  Kind kind() const { return static_cast<Kind>(value.index()); }
  // The payload of one kind, or null when the stage is another kind.
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
  template <class T>
  T* get_if() {
    return std::get_if<T>(&value);
  }

  bool operator==(const Stage&) const = default;
};

// An ordered list of stages, applied first to last.
struct Pipeline {
  std::vector<Stage> stages;
  std::uint32_t inputs = 0;   // channels read from the input, at most 16
  std::uint32_t outputs = 0;  // channels written to the output, at most 16

  // Converts one colour: reads the first `inputs` values of `input`, writes
  // the first `outputs` values of `output`. Allocates nothing, takes no lock,
  // changes nothing; any number of threads may evaluate one pipeline at once.
  // Broken preconditions stop the process (channel counts above 16, short
  // slices, malformed `Matrix` stages, tables with more than 16 channels).
  void eval(std::span<const float> input, std::span<float> output) const;

  // Rewrites `stages` in place (one stack-like pass): drops identity curve
  // stages and identity 3 x 3 matrices, cancels adjacent inverse conversions
  // and folds neighbouring 3 x 3 matrices. `inputs` and `outputs` stay.
  // Needs exclusive access; run it before the pipeline is shared.
  void optimize();

  bool operator==(const Pipeline&) const = default;
};

// Whether `optimize` counts a curve as the identity: `Identity`; `Gamma` or
// `Parametric` type 0 with |g - 1| < 1e-9; a `Table` with fewer than 2
// samples or with every sample k within 1/65535 (strictly) of k / (n - 1).
bool curve_counts_as_identity(const curve::Curve& curve);

}  // namespace marblewick_cms::pipeline

namespace marblewick_cms {
using pipeline::Pipeline;
using pipeline::Stage;
}  // namespace marblewick_cms
