#pragma once
// Tone curves (module `curve`): the engine's one-dimensional
// curve, its forward and inverse evaluation, the ICC parametric function and
// the inverse of sampled tables.
//
// Everything here is a pure function on values: nothing allocates while
// evaluating and nothing fails. Table curves are stored and evaluated in
// 32-bit floats; every other curve in 64-bit floats.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_cms::curve {

// The seven parameters of an ICC parametric curve, in the order g, a, b, c,
// d, e, f. Parameters that the function type does not use are 0.
using ParaParams = std::array<double, 7>;

// A tone curve: a value type (copying a table curve copies its samples).
struct Curve {
  // y = x. An ICC "curv" tag with no entries.
  struct Identity {
    bool operator==(const Identity&) const = default;
  };
  // y = x^g, mirrored for negative x. A "curv" with one entry or a "para"
  // of function type 0.
  struct Gamma {
    double g = 1.0;
    bool operator==(const Gamma&) const = default;
  };
  // The ICC parametric function of `function_type` (0 to 4; other values
  // evaluate as type 4).
  struct Parametric {
    std::uint16_t function_type = 0;
    ParaParams params{};
    bool operator==(const Parametric&) const = default;
  };
  // Samples at the evenly spaced inputs k / (n - 1), normally in 0 ... 1.
  struct Table {
    std::vector<float> samples;
    bool operator==(const Table&) const = default;
  };

  // The variants in their fixed order; `Kind` numbers them the same way.
  using Variant = std::variant<Identity, Gamma, Parametric, Table>;
  enum class Kind : std::uint8_t { Identity = 0, Gamma = 1, Parametric = 2, Table = 3 };

  Variant value;

  Curve() = default;  // Identity
  Curve(Identity v) : value(v) {}
  Curve(Gamma v) : value(v) {}
  Curve(Parametric v) : value(std::move(v)) {}
  Curve(Table v) : value(std::move(v)) {}

  static Curve identity() { return Curve(Identity{}); }
  static Curve gamma(double g) { return Curve(Gamma{g}); }
  static Curve parametric(std::uint16_t function_type, const ParaParams& params) {
    return Curve(Parametric{function_type, params});
  }
  static Curve table(std::vector<float> samples) { return Curve(Table{std::move(samples)}); }

  Kind kind() const { return static_cast<Kind>(value.index()); }
  // The payload of one variant, or null when the curve is another variant.
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }

  // The curve's value at x.
  double eval64(double x) const;
  // The input that gives y: closed form for gamma and parametric curves
  // (bisection on 0 ... 1 where none exists), a search for tables.
  double eval_inverse64(double y) const;

  bool operator==(const Curve&) const = default;
};

// The ICC parametric function of `function_type` at x (64-bit floats).
double para(std::uint16_t function_type, const ParaParams& params, double x);

// Its closed-form inverse at y, or none (|g| < 1e-12, or a = 0 for types 1
// to 4).
std::optional<double> para_inverse(std::uint16_t function_type, const ParaParams& params,
                                   double y);

// Inverse of a table curve (32-bit floats): the input that gives y, with the
// flat runs at either end mapped to their inner edge.
float table_inverse(std::span<const float> samples, float y);

// The bracketing search behind `table_inverse`; `lo` and `hi` are the results
// at the low and high ends of the range of values.
float table_inverse_with(std::span<const float> samples, bool increasing, float y, float lo,
                         float hi);

// Forward evaluation of a table curve, entirely in 32-bit floats: the input
// itself for no samples, the one sample for one, else linear interpolation
// with x clamped to 0 ... 1 (NaN gives NaN) and the interval index capped at
// n - 2. `Curve::eval64` of a table is this at x rounded to 32 bits, widened.
// Inline because the pipeline and the transforms call it once per channel.
inline float table_eval(std::span<const float> samples, float x) {
  const std::size_t n = samples.size();
  if (n == 0) return x;
  if (n == 1) return samples[0];
  // Written out so that NaN stays NaN (std::clamp leaves it to chance).
  const float v = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  const float t = static_cast<float>(n - 1) * v;
  std::size_t i = t > 0.0f ? static_cast<std::size_t>(t) : 0;  // NaN and negatives give 0
  if (i > n - 2) i = n - 2;
  return (samples[i + 1] - samples[i]) * (t - static_cast<float>(i)) + samples[i];
}

}  // namespace marblewick_cms::curve

namespace marblewick_cms {
using curve::Curve;
}  // namespace marblewick_cms
