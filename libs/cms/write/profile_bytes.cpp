// A profile's ICC image: the bytes it was read from, else its encoding.

#include <memory>
#include <utility>

#include "libs/cms/profile.hpp"
#include "libs/cms/write.hpp"

namespace marblewick_cms::profile {

SharedBytes Profile::to_bytes() const {
  if (bytes) return bytes;
  return std::make_shared<const write::Bytes>(write::encode(*this));
}

Profile Profile::with_encoded_bytes() && {
  // Made from the fields alone: neither the old image nor its hash survive.
  bytes.reset();
  hash.reset();
  bytes = std::make_shared<const write::Bytes>(write::encode(*this));
  return std::move(*this);
}

}  // namespace marblewick_cms::profile
