#include "libs/raw/color.hpp"

#include <algorithm>
#include <cmath>

namespace marblewick_raw::color {

namespace {

constexpr Mat3 kBradford = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
constexpr Xy kD50xy = {0.3457, 0.3585};
// The destination of calibration's adaptation (the ICC D50 white).
constexpr Vec3 kD50Icc = {0.9642, 1.0, 0.8249};
constexpr Vec3 kD65White = {0.9504559270516716, 1, 1.0890577507598784};
constexpr Vec3 kD50White = {0.9642956764295677, 1, 0.8251046025104602};
constexpr std::array<Xy, 3> kSrgbPrimaries = {{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}};
constexpr Xy kD65xy = {0.3127, 0.3290};
constexpr std::array<Xy, 3> kProPrimaries = {{{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}}};

Mat3 diag(const Vec3& d) { return {d[0], 0, 0, 0, d[1], 0, 0, 0, d[2]}; }

Vec3 xy_to_xyz(Xy xy) {
  const double y = std::max(xy[1], 1e-6);
  return {xy[0] / y, 1, (1 - xy[0] - xy[1]) / y};
}

Mat3 blend(const Mat3& a, const Mat3& b, double w) {
  Mat3 r;
  for (int i = 0; i < 9; ++i) r[i] = w * a[i] + (1 - w) * b[i];
  return r;
}

}  // namespace

Mat3 mul(const Mat3& a, const Mat3& b) {
  Mat3 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    }
  }
  return r;
}

Vec3 apply(const Mat3& m, const Vec3& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

std::optional<Mat3> invert(const Mat3& m) {
  const double c00 = m[4] * m[8] - m[5] * m[7];
  const double c01 = m[5] * m[6] - m[3] * m[8];
  const double c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
  const Mat3 adj = {c00, m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                    c01, m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                    c02, m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  Mat3 r;
  for (int i = 0; i < 9; ++i) {
    r[i] = adj[i] / det;
    if (!std::isfinite(r[i])) return std::nullopt;
  }
  return r;
}

Mat3 bradford(const Vec3& source_white, const Vec3& destination_white) {
  const Vec3 s = apply(kBradford, source_white);
  const Vec3 d = apply(kBradford, destination_white);
  const auto inverse = invert(kBradford);
  if (!inverse) return kIdentity;
  for (double v : s) {
    if (!(std::abs(v) >= 1e-9)) return kIdentity;
  }
  return mul(*inverse, mul(diag({d[0] / s[0], d[1] / s[1], d[2] / s[2]}), kBradford));
}

Mat3 rgb_to_xyz(const std::array<Xy, 3>& primaries, Xy white) {
  Mat3 p;
  for (int c = 0; c < 3; ++c) {
    const Vec3 col = xy_to_xyz(primaries[c]);
    for (int r = 0; r < 3; ++r) p[3 * r + c] = col[r];
  }
  const auto inverse = invert(p);
  if (!inverse) return kIdentity;
  const Vec3 s = apply(*inverse, xy_to_xyz(white));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) p[3 * r + c] *= s[c];
  }
  return p;
}

Mat3 srgb_to_xyz_d50() {
  return mul(bradford(kD65White, kD50White), rgb_to_xyz(kSrgbPrimaries, kD65xy));
}

Mat3 xyz_d50_to_prophoto() {
  return invert(rgb_to_xyz(kProPrimaries, kD50xy)).value_or(kIdentity);
}

double temperature_of(Xy xy) {
  const double n = (xy[0] - 0.332) / (0.1858 - xy[1]);
  const double t = 449 * n * n * n + 3525 * n * n + 6823.3 * n + 5520.33;
  if (!std::isfinite(t)) return 5000;
  return std::clamp(t, 2000.0, 50000.0);
}

double illuminant_temperature(std::optional<std::uint32_t> code, int slot) {
  const double fallback = slot == 1 ? 2856 : 6504;
  if (!code) return fallback;
  switch (*code) {
    case 1: case 4: case 9: return 5500;
    case 2: return 4200;
    case 3: return 2850;
    case 10: return 6500;
    case 11: return 7500;
    case 12: return 6430;
    case 13: return 5000;
    case 14: return 4150;
    case 15: return 3525;
    case 16: return 2925;
    case 17: return 2856;
    case 18: return 4874;
    case 19: return 6774;
    case 20: return 5503;
    case 21: return 6504;
    case 22: return 7504;
    case 23: return 5003;
    case 24: return 3200;
    default: return fallback;
  }
}

std::optional<CalibrationAt> ColorInfo::at(double kelvin) const {
  if (calibrations.empty()) return std::nullopt;
  const Calibration& first = calibrations[0];
  double w = 1;
  if (calibrations.size() == 2) {
    const double t1 = first.temperature, t2 = calibrations[1].temperature;
    if (kelvin <= t1 || std::abs(t1 - t2) <= 1) {
      w = 1;
    } else if (kelvin >= t2) {
      w = 0;
    } else {
      w = std::clamp((1 / kelvin - 1 / t2) / (1 / t1 - 1 / t2), 0.0, 1.0);
    }
  }
  // More than two entries: the first alone.
  const Calibration& second = calibrations.size() == 2 ? calibrations[1] : first;
  const Mat3 color_matrix = blend(first.color_matrix, second.color_matrix, w);
  const Mat3 camera_calibration = blend(first.camera_calibration, second.camera_calibration, w);
  CalibrationAt out;
  if (calibrations.size() == 2) {
    if (first.forward_matrix && second.forward_matrix) {
      out.forward_matrix = blend(*first.forward_matrix, *second.forward_matrix, w);
    }
  } else {
    out.forward_matrix = first.forward_matrix;
  }
  out.balance_calibration = mul(diag(analog_balance.value_or(Vec3{1, 1, 1})), camera_calibration);
  out.xyz_to_camera = mul(out.balance_calibration, color_matrix);
  return out;
}

Xy ColorInfo::neutral_to_xy(const Vec3& neutral) const {
  Xy xy = kD50xy;
  for (int round = 0; round < 30; ++round) {
    const auto cal = at(temperature_of(xy));
    if (!cal) return xy;
    const auto inverse = invert(cal->xyz_to_camera);
    if (!inverse) return xy;
    const Vec3 xyz = apply(*inverse, neutral);
    const double s = xyz[0] + xyz[1] + xyz[2];
    if (!(s > 1e-9) || !std::isfinite(s)) return xy;
    const Xy next = {xyz[0] / s, xyz[1] / s};
    for (double v : next) {
      if (!(v >= 0 && v < 1)) return xy;
    }
    if (std::abs(next[0] - xy[0]) + std::abs(next[1] - xy[1]) < 1e-7) return next;
    xy = next;
  }
  return xy;
}

std::optional<Vec3> ColorInfo::xy_to_neutral(Xy xy) const {
  const auto cal = at(temperature_of(xy));
  if (!cal) return std::nullopt;
  const Vec3 v = apply(cal->xyz_to_camera, xy_to_xyz(xy));
  const double m = std::max({v[0], v[1], v[2]});
  if (!(m > 1e-9)) return std::nullopt;
  for (double c : v) {
    if (!std::isfinite(c) || !(c > 0)) return std::nullopt;
  }
  return Vec3{v[0] / m, v[1] / m, v[2] / m};
}

std::optional<Mat3> ColorInfo::balanced_to_xyz_d50(const Vec3& n) const {
  for (double c : n) {
    if (!(c > 0)) return std::nullopt;
  }
  const double m = std::max({n[0], n[1], n[2]});
  if (!(m > 0)) return std::nullopt;
  const Vec3 nn = {n[0] / m, n[1] / m, n[2] / m};
  const Xy xy = neutral_to_xy(n);
  const auto cal = at(temperature_of(xy));
  if (!cal) return std::nullopt;
  Mat3 g;
  if (cal->forward_matrix) {
    const auto inverse = invert(cal->balance_calibration);
    if (!inverse) return std::nullopt;
    const Vec3 r = apply(*inverse, n);
    for (double c : r) {
      if (!(c > 0)) return std::nullopt;
    }
    g = mul(*cal->forward_matrix, mul(diag({1 / r[0], 1 / r[1], 1 / r[2]}), *inverse));
  } else {
    const auto inverse = invert(cal->xyz_to_camera);
    if (!inverse) return std::nullopt;
    g = mul(bradford(xy_to_xyz(xy), kD50Icc), *inverse);
  }
  Mat3 r = mul(g, diag(nn));
  const double s = r[3] + r[4] + r[5];
  if (!(s > 1e-9) || !std::isfinite(s)) return std::nullopt;
  for (double& v : r) v /= s;
  return r;
}

}  // namespace marblewick_raw::color
