// Linking two profiles through the connection space, and black-point
// detection. Connection-space values between the two halves are real XYZ
// (D50 white at Y = 1) or real Lab; the scaling steps work in XYZ.

#include "libs/cms/transform/link.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "libs/base/num_text.hpp"
#include "libs/cms/math.hpp"

namespace marblewick_cms::transform {
namespace {

using pipeline::Stage;
using profile::ColorSpace;
using profile::Pcs;
using profile::Profile;
using profile::ProfileClass;

// Y of the ICC perceptual reference medium's black.
constexpr double kPerceptualBlackY = 0.0034731;

// Device links, abstract and named colour profiles only pass as a plain Lab
// space: their lookups must read and write three Lab channels.
std::optional<CmsError> refuse_class(const Profile& p) {
  const char* name = nullptr;
  switch (p.profile_class.kind()) {
    case ProfileClass::DeviceLink:
      name = "DeviceLink";
      break;
    case ProfileClass::Abstract:
      name = "Abstract";
      break;
    case ProfileClass::NamedColor:
      name = "NamedColor";
      break;
    default:
      return std::nullopt;
  }
  bool usable = p.color_space.kind() == ColorSpace::Lab;
  for (const auto& lut : p.a2b) usable = usable && (!lut || lut->outputs == 3);
  for (const auto& lut : p.b2a) usable = usable && (!lut || lut->inputs == 3);
  if (usable) return std::nullopt;
  return CmsError::unsupported(
      fmt::format("{} profiles cannot be used as a source or destination", name));
}

// Version 2 display profiles store the adapted white, so their media white
// is taken to be D50.
math::Xyz media_white(const Profile& p) {
  if (p.profile_class.kind() == ProfileClass::Display && p.version[0] < 4) return math::kD50;
  return p.white_point;
}

std::string bracketed(const math::Xyz& v) {
  using marblewick_base::num_text::debug;
  return fmt::format("[{}, {}, {}]", debug(v[0]), debug(v[1]), debug(v[2]));
}

// The plain step between the two connection spaces.
void connect_plainly(Pcs from, Pcs to, std::vector<Stage>& out) {
  if (from == Pcs::Lab && to == Pcs::Xyz) out.push_back(Stage(Stage::LabToXyz{}));
  if (from == Pcs::Xyz && to == Pcs::Lab) out.push_back(Stage(Stage::XyzToLab{}));
}

// A diagonal scaling in XYZ, wrapped in the Lab conversions each side needs.
void connect_scaled(Pcs from, Pcs to, const math::Xyz& scale, const math::Xyz& offset,
                    std::vector<Stage>& out) {
  if (from == Pcs::Lab) out.push_back(Stage(Stage::LabToXyz{}));
  out.push_back(Stage(Stage::Matrix{{scale[0], 0.0, 0.0, 0.0, scale[1], 0.0, 0.0, 0.0, scale[2]},
                                    {offset[0], offset[1], offset[2]},
                                    3,
                                    3}));
  if (to == Pcs::Lab) out.push_back(Stage(Stage::XyzToLab{}));
}

bool positive_and_finite(const math::Xyz& v) {
  for (const double c : v) {
    if (!(std::isfinite(c) && c > 0.0)) return false;
  }
  return true;
}

std::expected<void, CmsError> connect(const Profile& source, const Profile& destination,
                                      Pcs from, Pcs to, Intent intent, bool bpc,
                                      std::vector<Stage>& out) {
  if (intent == Intent::AbsoluteColorimetric) {
    const math::Xyz ws = media_white(source);
    const math::Xyz wd = media_white(destination);
    if (!positive_and_finite(ws) || !positive_and_finite(wd)) {
      return std::unexpected(CmsError::invalid(fmt::format(
          "absolute colorimetric needs a positive media white point (source {}, destination {})",
          bracketed(ws), bracketed(wd))));
    }
    const math::Xyz ratio{ws[0] / wd[0], ws[1] / wd[1], ws[2] / wd[2]};
    bool same = true;
    for (const double r : ratio) same = same && std::abs(r - 1.0) < 1e-6;
    if (same) {
      connect_plainly(from, to, out);
    } else {
      connect_scaled(from, to, ratio, {0.0, 0.0, 0.0}, out);
    }
    return {};
  }
  if (bpc) {
    const auto bs = black_point(source, intent);
    if (!bs) return std::unexpected(bs.error());
    const auto bd = black_point(destination, intent);
    if (!bd) return std::unexpected(bd.error());
    if (std::abs(*bs - *bd) < 1e-6) {
      connect_plainly(from, to, out);
      return {};
    }
    // Fixes the white and takes the source black bs * W to bd * W.
    const math::Xyz& w = math::kD50;
    math::Xyz scale{}, offset{};
    for (std::size_t c = 0; c < 3; ++c) {
      scale[c] = (w[c] - *bd * w[c]) / (w[c] - *bs * w[c]);
      offset[c] = (1.0 - scale[c]) * w[c];
    }
    connect_scaled(from, to, scale, offset, out);
    return {};
  }
  connect_plainly(from, to, out);
  return {};
}

}  // namespace

std::expected<std::vector<Stage>, CmsError> link_stages(const Profile& source,
                                                        const Profile& destination,
                                                        Intent intent,
                                                        bool black_point_compensation) {
  if (auto refused = refuse_class(source)) return std::unexpected(std::move(*refused));
  if (auto refused = refuse_class(destination)) return std::unexpected(std::move(*refused));
  auto in = source.device_to_pcs(intent);
  if (!in) return std::unexpected(std::move(in.error()));
  auto out = destination.pcs_to_device(intent);
  if (!out) return std::unexpected(std::move(out.error()));

  std::vector<Stage> stages = std::move(in->stages);
  if (auto joined = connect(source, destination, in->pcs, out->pcs, intent,
                            black_point_compensation, stages);
      !joined) {
    return std::unexpected(std::move(joined.error()));
  }
  stages.insert(stages.end(), std::make_move_iterator(out->stages.begin()),
                std::make_move_iterator(out->stages.end()));
  return stages;
}

std::expected<double, CmsError> black_point(const Profile& profile, Intent intent) {
  const ColorSpace::Kind space = profile.color_space.kind();
  if (space == ColorSpace::Xyz || space == ColorSpace::Lab) return 0.0;
  bool has_a2b = false;
  for (const auto& lut : profile.a2b) has_a2b = has_a2b || lut.has_value();
  if (has_a2b && profile.version[0] >= 4 &&
      (intent == Intent::Perceptual || intent == Intent::Saturation)) {
    return kPerceptualBlackY;
  }

  auto to_pcs = profile.device_to_pcs(intent);
  if (!to_pcs) return std::unexpected(std::move(to_pcs.error()));

  const std::uint32_t n = profile.color_space.channels();
  std::array<float, 16> device{};
  if (has_a2b && space != ColorSpace::Rgb && space != ColorSpace::Gray) {
    // Lookup-table profiles: the device colour their own separation gives
    // for Lab black; full ink when they cannot be converted into.
    const Intent back = intent == Intent::Saturation ? Intent::Saturation
                                                     : Intent::RelativeColorimetric;
    if (auto from_pcs = profile.pcs_to_device(back)) {
      pipeline::Pipeline separation{{}, 3, n};
      if (from_pcs->pcs == Pcs::Xyz) separation.stages.push_back(Stage(Stage::LabToXyz{}));
      separation.stages.insert(separation.stages.end(),
                               std::make_move_iterator(from_pcs->stages.begin()),
                               std::make_move_iterator(from_pcs->stages.end()));
      const std::array<float, 3> lab_black{0.0f, 0.0f, 0.0f};
      separation.eval(lab_black, device);
    } else {
      device.fill(1.0f);
    }
  }

  const pipeline::Pipeline forward{std::move(to_pcs->stages), n, 3};
  std::array<float, 3> pcs{};
  forward.eval(device, pcs);
  double y;
  if (to_pcs->pcs == Pcs::Xyz) {
    y = pcs[1];
  } else {
    const double f = (static_cast<double>(pcs[0]) + 16.0) / 116.0;
    const double f3 = f * f * f;
    y = f3 > 0.008856451679035631 ? f3 : (116.0 * f - 16.0) / 903.2962962962963;
  }
  // Written out so that a NaN from a broken curve gives no black point
  // rather than a NaN scaling.
  if (!(y > 0.0)) return 0.0;
  return y > 0.5 ? 0.5 : y;
}

}  // namespace marblewick_cms::transform
