// The coated CMYK built-in: a stored ICC image when the engine carries one,
// else the synthesiser's profile, under the current description.

#include <string>
#include <utility>

#include "libs/cms/builtin/build.hpp"
#include "libs/cms/synth/coated_profile.hpp"
#include "libs/cms/write.hpp"

namespace marblewick_cms::builtin {

std::span<const std::uint8_t> stored_coated_cmyk() {
  // No image is linked in yet, so the first use synthesises the profile
  // (about a second on eight cores, the separation tables on the pool). An
  // image written at build time by the synthesiser and the writer belongs
  // here.
  return {};
}

profile::Profile coated_cmyk_from(std::span<const std::uint8_t> stored) {
  std::expected<profile::Profile, CmsError> parsed = profile::Profile::parse(stored);
  // A stored image that does not parse is replaced silently.
  profile::Profile p =
      parsed ? std::move(*parsed) : synth::cmyk_profile(synth::CmykSynthOptions::builtin());
  // Stored images carry the legacy description.
  p.description = std::string(kCoatedCmykDescription);
  return std::move(p).with_encoded_bytes();
}

}  // namespace marblewick_cms::builtin
