#include "libs/testing/lcms/lcms.hpp"

namespace marblewick_testing::lcms {

Profile::Profile(std::span<const std::uint8_t> bytes)
    : handle(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()))) {}

Profile Profile::lab4() { return Profile(cmsCreateLab4Profile(nullptr)); }

Profile::~Profile() {
  if (handle) cmsCloseProfile(handle);
}

std::vector<std::uint8_t> Profile::bytes() const {
  cmsUInt32Number n = 0;
  if (!handle || !cmsSaveProfileToMem(handle, nullptr, &n)) return {};
  std::vector<std::uint8_t> out(n);
  if (!cmsSaveProfileToMem(handle, out.data(), &n)) return {};
  out.resize(n);
  return out;
}

Transform::Transform(const Profile& from, cmsUInt32Number from_format, const Profile& to,
                     cmsUInt32Number to_format, cmsUInt32Number intent, cmsUInt32Number flags)
    : handle(from.handle && to.handle ? cmsCreateTransform(from.handle, from_format, to.handle,
                                                           to_format, intent, flags)
                                      : nullptr) {}

Transform::~Transform() {
  if (handle) cmsDeleteTransform(handle);
}

double delta_e2000(const cmsCIELab& a, const cmsCIELab& b) {
  return cmsCIE2000DeltaE(&a, &b, 1.0, 1.0, 1.0);
}

}  // namespace marblewick_testing::lcms
