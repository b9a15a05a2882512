#pragma once
// A camera look: a colour matrix and tone curve fitted to the JPEG preview
// the camera embedded, carried in the development settings.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "libs/raw/color.hpp"

namespace marblewick_raw::look {

// A rising tone curve, each point stored as the square roots of the linear
// coordinates it was built from.
class ToneCurve {
 public:
  // 2..256 finite points in 0..1, x strictly rising, y never falling, the
  // first exactly (0, 0); nothing otherwise.
  static std::optional<ToneCurve> from_linear(std::span<const std::pair<double, double>> points);
  const std::vector<std::pair<double, double>>& points() const { return points_; }
  double eval(double x) const;
  friend bool operator==(const ToneCurve&, const ToneCurve&) = default;

 private:
  std::vector<std::pair<double, double>> points_;
};

struct CameraLook {
  std::optional<ToneCurve> tone;  // always present in a fitted look
  color::Mat3 matrix{};           // white-balanced camera RGB to XYZ D50, no exposure
  double delta_e = 0;             // mean of the fit against the preview
  double fallback_delta_e = 0;    // mean of the neutral fallback on the same cells

  bool is_usable() const;
};

// A 3x3 matrix to XYZ and the XYZ white used for normalising.
struct Lab {
  color::Mat3 to_xyz{};
  color::Vec3 white{};
};

// The preview: 8-bit sRGB, three bytes a pixel, upright.
struct ReferenceImage {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace marblewick_raw::look
