#pragma once
// Profile linking: the source profile's device-to-connection stages, the
// connection-space step (XYZ/Lab conversion, absolute colorimetric white
// scaling or black-point compensation) and the destination profile's
// connection-to-device stages, as one stage list. Black-point detection finds
// the darkest neutral a profile produces, as a luminance Y, for that scaling.
//
// Pure functions: the profiles are only read, any thread may call them.

#include <expected>
#include <vector>

#include "libs/cms/lib.hpp"
#include "libs/cms/pipeline.hpp"
#include "libs/cms/profile.hpp"

namespace marblewick_cms::transform {

// The linked stages, source first. Errors: a device link, abstract or named
// colour profile that is not a Lab profile with 3-channel connection sides
// (Unsupported); an error of either profile's direction, unchanged; a media
// white that is not finite and positive under absolute colorimetric
// (Invalid); a black-point detection error. Black-point compensation is
// ignored under absolute colorimetric.
std::expected<std::vector<pipeline::Stage>, CmsError> link_stages(const profile::Profile& source,
                                                                  const profile::Profile& destination,
                                                                  Intent intent,
                                                                  bool black_point_compensation);

// The Y (0 ... 0.5) of the darkest neutral the profile produces for
// `intent`: 0 for XYZ and Lab profiles, the perceptual reference medium's
// 0.0034731 for version 4 lookup-table profiles under perceptual and
// saturation, otherwise the device black evaluated to the connection space.
// Fails only when the profile's device-to-connection direction does.
std::expected<double, CmsError> black_point(const profile::Profile& profile, Intent intent);

}  // namespace marblewick_cms::transform
