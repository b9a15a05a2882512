// The coated CMYK built-in: the stored ICC image, else the synthesiser's
// profile, under the current description. The image (stored_coated_cmyk) is
// written at build time by tools/coated_cmyk_image.cpp from this same
// fallback, so parsing it gives the synthesised profile without the second
// or so that synthesis takes.

#include <string>
#include <utility>

#include "libs/cms/builtin/build.hpp"
#include "libs/cms/synth/coated_profile.hpp"
#include "libs/cms/write.hpp"

namespace marblewick_cms::builtin {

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
