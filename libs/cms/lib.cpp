#include "libs/cms/lib.hpp"

#include <string>

namespace marblewick_cms {

std::optional<Intent> Intent::parse(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (const char raw : text) {
    char c = raw;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Bytes of non-ASCII characters are never letters or digits here, so a
    // character outside ASCII disappears whole.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key.push_back(c);
  }
  if (key == "0" || key == "perceptual") return Intent::Perceptual;
  if (key == "1" || key == "relative" || key == "colorimetric" || key == "relativecolorimetric") {
    return Intent::RelativeColorimetric;
  }
  if (key == "2" || key == "saturation") return Intent::Saturation;
  if (key == "3" || key == "absolute" || key == "absolutecolorimetric") {
    return Intent::AbsoluteColorimetric;
  }
  return std::nullopt;
}

std::string CmsError::message() const {
  switch (kind_) {
    case Truncated:
      return "ICC profile is truncated";
    case NotIcc:
      return "not an ICC profile (missing 'acsp' signature)";
    case Invalid:
      return "invalid ICC profile: " + detail_;
    case Unsupported:
      return "unsupported ICC feature: " + detail_;
  }
  return {};
}

}  // namespace marblewick_cms
