#pragma once
// The colour description a raw file records, and the small matrix toolkit
// of camera colour: 3x3 matrices of 64-bit floats, row by row, for column
// vectors.

#include <array>
#include <optional>
#include <vector>

namespace marblewick_raw::color {

using Vec3 = std::array<double, 3>;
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

// The calibration data as recorded in the file.
struct ColorInfo {
  std::optional<Vec3> analog_balance;  // (1, 1, 1) when absent
  std::optional<Vec3> as_shot_neutral;
  std::optional<std::array<double, 2>> as_shot_white_xy;
  std::vector<Calibration> calibrations;  // 0 to 2

  friend bool operator==(const ColorInfo&, const ColorInfo&) = default;
};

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
Mat3 rgb_to_xyz(std::array<double, 2> white, std::array<double, 2> red,
                std::array<double, 2> green, std::array<double, 2> blue);
Mat3 srgb_to_xyz_d50();
Mat3 xyz_d50_to_prophoto();

}  // namespace marblewick_raw::color
