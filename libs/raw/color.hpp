#pragma once
// The colour description a raw file records, and the small matrix toolkit
// of camera colour: 3x3 matrices of 64-bit floats, row by row, for column
// vectors.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace marblewick_raw::color {

using Vec3 = std::array<double, 3>;
using Xy = std::array<double, 2>;
using Mat3 = std::array<double, 9>;

inline constexpr Mat3 kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// One calibration for a reference illuminant.
struct Calibration {
  std::optional<Mat3> forward_matrix;  // white-balanced camera RGB to XYZ D50
  double temperature = 0;              // correlated colour temperature, kelvin
  Mat3 color_matrix = kIdentity;       // XYZ to camera RGB
  Mat3 camera_calibration = kIdentity;
  friend bool operator==(const Calibration&, const Calibration&) = default;
};

// A calibration blended for one temperature.
struct CalibrationAt {
  std::optional<Mat3> forward_matrix;
  Mat3 xyz_to_camera{};        // diag(analog balance) x camera calibration x colour matrix
  Mat3 balance_calibration{};  // diag(analog balance) x camera calibration
};

// The calibration data as recorded in the file.
struct ColorInfo {
  std::optional<Vec3> analog_balance;  // (1, 1, 1) when absent
  std::optional<Vec3> as_shot_neutral;
  std::optional<Xy> as_shot_white_xy;
  // 0 to 2, ascending temperature; both or neither with a forward matrix.
  std::vector<Calibration> calibrations;

  // The calibrations blended by inverse temperature; nothing without any.
  std::optional<CalibrationAt> at(double kelvin) const;
  // The white chromaticity of a camera-space neutral (D50 at worst).
  Xy neutral_to_xy(const Vec3& neutral) const;
  // The camera-space neutral of a chromaticity, largest component 1.
  std::optional<Vec3> xy_to_neutral(Xy xy) const;
  // White-balanced camera values to XYZ D50, balanced white at Y = 1.
  std::optional<Mat3> balanced_to_xyz_d50(const Vec3& neutral) const;

  friend bool operator==(const ColorInfo&, const ColorInfo&) = default;
};

// McCamy's correlated colour temperature of a chromaticity, clamped to
// 2000..50000 K; 5000 K when the cubic is not finite.
double temperature_of(Xy xy);
// The temperature of an EXIF light-source code for calibration slot 1 or 2
// (2856 K and 6504 K for unknown codes).
double illuminant_temperature(std::optional<std::uint32_t> code, int slot);

Mat3 mul(const Mat3& a, const Mat3& b);
Vec3 apply(const Mat3& m, const Vec3& v);
// By the adjugate; nothing when the determinant is not finite or below
// 1e-12 in magnitude, or an entry of the inverse is not finite.
std::optional<Mat3> invert(const Mat3& m);
// Bradford adaptation from one XYZ white to another; the identity when the
// cone matrix cannot be inverted or a source cone response is below 1e-9.
Mat3 bradford(const Vec3& source_white, const Vec3& destination_white);
// Linear RGB to XYZ from the white and primaries' chromaticities, scaled so
// RGB (1, 1, 1) gives the white with Y = 1; the identity when singular.
Mat3 rgb_to_xyz(const std::array<Xy, 3>& primaries, Xy white);
Mat3 srgb_to_xyz_d50();
Mat3 xyz_d50_to_prophoto();

}  // namespace marblewick_raw::color
