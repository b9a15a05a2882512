// Tone curves. Every p^q below is std::pow on 64-bit floats;
// table arithmetic stays in 32-bit floats.

#include "libs/cms/curve.hpp"

#include <cmath>

namespace marblewick_cms::curve {
namespace {

// Parameter positions in ParaParams.
constexpr std::size_t kG = 0, kA = 1, kB = 2, kC = 3, kD = 4, kE = 5, kF = 6;

// x^g mirrored through the origin for negative x.
double mirrored_pow(double x, double g) { return x < 0.0 ? -std::pow(-x, g) : std::pow(x, g); }

// u^g, or 0 when u <= 0.
double pow_or_zero(double u, double g) { return u <= 0.0 ? 0.0 : std::pow(u, g); }

// Partition point of a predicate assumed to hold on a prefix of the samples,
// found by this exact halving search: which samples it visits matters when
// the assumption fails (flat runs that are not contiguous).
template <class Pred>
std::size_t partition_point(std::span<const float> s, Pred pred) {
  std::size_t base = 0, size = s.size();
  while (size > 1) {
    const std::size_t half = size / 2;
    const std::size_t mid = base + half;
    if (pred(s[mid])) base = mid;
    size -= half;
  }
  return pred(s[base]) ? base + 1 : base;
}

// Bisection on 0 ... 1 for parametric curves without a closed-form inverse.
double para_bisect(std::uint16_t type, const ParaParams& p, double y) {
  const double f0 = para(type, p, 0.0);
  const double f1 = para(type, p, 1.0);
  const bool increasing = f0 <= f1;  // NaN makes it decreasing
  double lo = 0.0, hi = 1.0;
  for (int k = 0; k < 60; ++k) {
    const double mid = (lo + hi) * 0.5;
    const bool below = para(type, p, mid) < y;
    if (increasing == below) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) * 0.5;
}

}  // namespace

double para(std::uint16_t type, const ParaParams& p, double x) {
  const double g = p[kG], a = p[kA], b = p[kB], c = p[kC], d = p[kD], e = p[kE], f = p[kF];
  switch (type) {
    case 0:
      return mirrored_pow(x, g);
    case 1:
      if (a == 0.0) return 0.0;
      if (x < -b / a) return 0.0;
      return pow_or_zero(a * x + b, g);
    case 2:
      if (a == 0.0) return c;
      if (x < -b / a) return c;
      {
        const double u = a * x + b;
        return u <= 0.0 ? c : std::pow(u, g) + c;
      }
    case 3:
      if (x < 0.0 && b == 0.0 && d == 0.0) return -para(3, p, -x);
      if (x >= d) return pow_or_zero(a * x + b, g);
      return c * x;
    default:
      if (x >= d) return pow_or_zero(a * x + b, g) + e;
      return c * x + f;
  }
}

std::optional<double> para_inverse(std::uint16_t type, const ParaParams& p, double y) {
  const double g = p[kG], a = p[kA], b = p[kB], c = p[kC], d = p[kD], e = p[kE], f = p[kF];
  if (std::abs(g) < 1e-12) return std::nullopt;
  const double inv_g = 1.0 / g;
  const auto root = [inv_g](double v) { return v <= 0.0 ? 0.0 : std::pow(v, inv_g); };
  switch (type) {
    case 0:
      return mirrored_pow(y, inv_g);
    case 1:
      if (a == 0.0) return std::nullopt;
      if (y <= 0.0) return -b / a;
      return (std::pow(y, inv_g) - b) / a;
    case 2:
      if (a == 0.0) return std::nullopt;
      if (y <= c) return -b / a;
      return (root(y - c) - b) / a;
    case 3: {
      if (a == 0.0) return std::nullopt;
      if (y < 0.0 && b == 0.0 && d == 0.0) {
        const std::optional<double> r = para_inverse(3, p, -y);
        if (!r) return std::nullopt;
        return -*r;
      }
      const double threshold = pow_or_zero(a * d + b, g);
      if (y >= threshold) return (root(y) - b) / a;
      return c == 0.0 ? 0.0 : y / c;
    }
    default: {
      if (a == 0.0) return std::nullopt;
      const double threshold = pow_or_zero(a * d + b, g) + e;
      if (y >= threshold) return (root(y - e) - b) / a;
      return c == 0.0 ? 0.0 : (y - f) / c;
    }
  }
}

float table_inverse(std::span<const float> s, float y) {
  const std::size_t n = s.size();
  if (n < 2) return y;
  constexpr float eps = 1e-7f;
  const float first = s[0];
  const float last = s[n - 1];
  const std::size_t p1 =
      partition_point(s, [first](float v) { return std::abs(v - first) <= eps; });
  const std::size_t p2 = partition_point(s, [last](float v) { return std::abs(v - last) > eps; });
  const float span = static_cast<float>(n - 1);
  const float lo = static_cast<float>(p1 == 0 ? 0 : p1 - 1) / span;
  const float hi = static_cast<float>(p2) / span;
  return table_inverse_with(s, last >= first, y, lo, hi);
}

float table_inverse_with(std::span<const float> s, bool increasing, float y, float lo,
                         float hi) {
  const std::size_t n = s.size();
  if (n < 2) return y;
  const float first = s[0];
  const float last = s[n - 1];
  if (increasing) {
    if (y <= first) return lo;
    if (y >= last) return hi;
  } else {
    if (y <= last) return hi;
    if (y >= first) return lo;
  }
  std::size_t i = 0, j = n - 1;
  if (n > 2) {
    while (j - i > 1) {
      const std::size_t m = (i + j) / 2;
      const bool le = y <= s[m];
      if (increasing == le) {
        j = m;
      } else {
        i = m;
      }
    }
  }
  const float d = s[j] - s[i];
  const float f = std::abs(d) > 1e-12f ? (y - s[i]) / d : 0.5f;
  return (static_cast<float>(i) + f) / static_cast<float>(n - 1);
}

double Curve::eval64(double x) const {
  switch (value.index()) {
    case 0:
      return x;
    case 1:
      return mirrored_pow(x, std::get<Gamma>(value).g);
    case 2: {
      const Parametric& p = std::get<Parametric>(value);
      return para(p.function_type, p.params, x);
    }
    default:
      return static_cast<double>(table_eval(std::get<Table>(value).samples, static_cast<float>(x)));
  }
}

double Curve::eval_inverse64(double y) const {
  switch (value.index()) {
    case 0:
      return y;
    case 1: {
      const double g = std::get<Gamma>(value).g;
      if (std::abs(g) < 1e-12) return y;
      return mirrored_pow(y, 1.0 / g);
    }
    case 2: {
      const Parametric& p = std::get<Parametric>(value);
      if (const std::optional<double> r = para_inverse(p.function_type, p.params, y)) return *r;
      return para_bisect(p.function_type, p.params, y);
    }
    default:
      return static_cast<double>(
          table_inverse(std::get<Table>(value).samples, static_cast<float>(y)));
  }
}

}  // namespace marblewick_cms::curve
