#pragma once
// lcms2 handles for tests and benchmarks that compare the colour engine with
// it: a profile and a transform that close themselves, and the flags of the
// reference conversion (full precision, no optimisation, no cache).
//
//   const Profile ours(bytes), lab = Profile::lab4();
//   const Transform t(ours, TYPE_RGB_FLT, lab, TYPE_Lab_DBL, 1, kReference);
//   cmsDoTransform(t.handle, in, out, 1);

#include <cstdint>
#include <span>
#include <vector>

#include <lcms2.h>

namespace marblewick_testing::lcms {

// Unoptimised, uncached: lcms2's double-precision evaluation of every stage.
inline constexpr cmsUInt32Number kReference = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;

// An lcms2 profile, closed with the object. The handle is null when lcms2
// refuses the bytes.
struct Profile {
  // Takes ownership of `h`.
  explicit Profile(cmsHPROFILE h) : handle(h) {}
  explicit Profile(std::span<const std::uint8_t> bytes);
  // lcms2's own version 4 Lab identity profile (D50).
  static Profile lab4();
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  // The profile as lcms2 writes it.
  std::vector<std::uint8_t> bytes() const;

  cmsHPROFILE handle = nullptr;
};

// An lcms2 transform between two profiles, deleted with the object; the
// handle is null when lcms2 cannot build it. `intent` is numbered as ICC
// intents are.
struct Transform {
  Transform(const Profile& from, cmsUInt32Number from_format, const Profile& to,
            cmsUInt32Number to_format, cmsUInt32Number intent, cmsUInt32Number flags);
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  cmsHTRANSFORM handle = nullptr;
};

// CIEDE2000 with unit weights.
double delta_e2000(const cmsCIELab& a, const cmsCIELab& b);

}  // namespace marblewick_testing::lcms
