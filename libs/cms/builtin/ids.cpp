// Profile ids: the alias table, the descriptions and `Builtin::from_id`.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "libs/base/panic.hpp"
#include "libs/cms/builtin/build.hpp"

namespace marblewick_cms::builtin {
namespace {

// In Builtin order: the order in which descriptions are tried.
constexpr std::array<std::string_view, Builtin::kCount> kDescriptions{
    "sRGB IEC61966-2.1",
    "Display P3",
    "RGB (1998)-compatible (Zelvo Vurer)",
    "ProZovov RGB-compatible (ROMM primaries, Zelvo Vurer)",
    "Linear sRGB (Zelvo Vurer)",
    "ACEScg (AP1, linear, Zelvo Vurer)",
    "Rec. ITU-R BT.2020 (Zelvo Vurer)",
    "Gray Gamma 2.2 (Zelvo Vurer)",
    "sGray (sRGB tone curve, Zelvo Vurer)",
    "Dot Gain 20%-compatible (gamma 1.732, Zelvo Vurer)",
    "Lab D50 identity (Zelvo Vurer)",
    kCoatedCmykDescription,
};

// Keys as `key_of` makes them. The colour commands' ids ("display-p3",
// "gray-gamma-2.2", "coated-cmyk", ...) reach their built-in through here.
constexpr std::pair<std::string_view, Builtin::Value> kAliases[] = {
    {"srgb", Builtin::Srgb},
    {"srgbiec61966", Builtin::Srgb},
    {"srgbiec6196621", Builtin::Srgb},
    {"p3", Builtin::DisplayP3},
    {"displayp3", Builtin::DisplayP3},
    {"clayrgb", Builtin::AdobeRgbCompat},
    {"adobergb", Builtin::AdobeRgbCompat},
    {"adobergb1998", Builtin::AdobeRgbCompat},
    {"adobergbcompat", Builtin::AdobeRgbCompat},
    {"romm", Builtin::ProZovovCompat},
    {"rommrgb", Builtin::ProZovovCompat},
    {"prophoto", Builtin::ProZovovCompat},
    {"prophotorgb", Builtin::ProZovovCompat},
    {"prophotocompat", Builtin::ProZovovCompat},
    {"linear", Builtin::LinearSrgb},
    {"linearsrgb", Builtin::LinearSrgb},
    {"srgblinear", Builtin::LinearSrgb},
    {"acescg", Builtin::AcesCg},
    {"bt2020", Builtin::Rec2020},
    {"rec2020", Builtin::Rec2020},
    {"gray", Builtin::GrayGamma22},
    {"gamma22", Builtin::GrayGamma22},
    {"graygamma22", Builtin::GrayGamma22},
    {"sgray", Builtin::SGray},
    {"graysrgb", Builtin::SGray},
    {"dotgain", Builtin::DotGain20Compat},
    {"dotgain20", Builtin::DotGain20Compat},
    {"dotgain20compat", Builtin::DotGain20Compat},
    {"lab", Builtin::LabD50},
    {"labd50", Builtin::LabD50},
    {"cielab", Builtin::LabD50},
    {"cmyk", Builtin::CoatedCmyk},
    {"coatedcmyk", Builtin::CoatedCmyk},
    {"defaultcmyk", Builtin::CoatedCmyk},
    {"marblewickcoatedcmyk", Builtin::CoatedCmyk},
    {"zelvophotocoatedcmyk", Builtin::CoatedCmyk},
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters lower-cased; everything but ASCII letters and digits dropped
// (bytes of non-ASCII characters included).
std::string key_of(std::string_view id) {
  std::string key;
  key.reserve(id.size());
  for (const char raw : id) {
    const char c = ascii_lower(raw);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key.push_back(c);
  }
  return key;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Descriptions as older builds wrote them: MarbleWick for Zelvo Vurer.
std::string legacy_form(std::string_view description) {
  constexpr std::string_view kName = "Zelvo Vurer";
  constexpr std::string_view kLegacyName = "MarbleWick";
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = description.find(kName, pos)) != std::string_view::npos;
       pos = hit + kName.size()) {
    out.append(description.substr(pos, hit - pos));
    out.append(kLegacyName);
  }
  out.append(description.substr(pos));
  return out;
}

}  // namespace

std::string_view description(Builtin builtin) {
  if (builtin.number() >= Builtin::kCount) {
    MW_PANIC("Builtin holds a number above 11; make it from a Builtin value");
  }
  return kDescriptions[builtin.number()];
}

std::optional<Builtin> Builtin::from_id(std::string_view id) {
  if (!id.empty()) {
    const std::string key = key_of(id);
    for (const auto& [alias, builtin] : kAliases) {
      if (alias == key) return builtin;
    }
  }
  for (std::uint8_t n = 0; n < kCount; ++n) {
    const std::string_view desc = kDescriptions[n];
    if (equal_ignoring_ascii_case(id, desc) || equal_ignoring_ascii_case(id, legacy_form(desc))) {
      return Builtin(static_cast<Value>(n));
    }
  }
  return std::nullopt;
}

}  // namespace marblewick_cms::builtin
