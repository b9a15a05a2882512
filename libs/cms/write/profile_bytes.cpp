// A profile's ICC image: the bytes it was read from, else its encoding.

#include <memory>

#include "libs/cms/profile.hpp"
#include "libs/cms/write.hpp"

namespace marblewick_cms::write {

SharedBytes to_bytes(const profile::Profile& profile) {
  if (profile.bytes) return profile.bytes;
  return std::make_shared<const Bytes>(encode(profile));
}

profile::Profile with_encoded_bytes(profile::Profile profile) {
  // Made from the fields alone: neither the old image nor its hash survive.
  profile.bytes.reset();
  profile.hash.reset();
  profile.bytes = std::make_shared<const Bytes>(encode(profile));
  return profile;
}

}  // namespace marblewick_cms::write
