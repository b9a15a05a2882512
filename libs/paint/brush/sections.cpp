#include "libs/paint/brush/sections.hpp"

#include "libs/base/json/define.hpp"

#include <optional>

namespace marblewick_paint::brush {

namespace json = marblewick_base::json;

namespace {

struct PoseWire {
  bool enabled = false;
  float tiltX = 0.0f;
  float tiltY = 0.0f;
  float rotation = 0.0f;
  float pressure = 1.0f;
  bool overrideTilt = false;
  std::optional<bool> overrideTiltX;
  std::optional<bool> overrideTiltY;
  bool overrideRotation = false;
  bool overridePressure = false;

  static constexpr std::string_view json_name = "Pose";
  static constexpr auto fields() {
    using W = PoseWire;
    return json::Fields{json::with_default("enabled", &W::enabled),
                        json::with_default("tiltX", &W::tiltX),
                        json::with_default("tiltY", &W::tiltY),
                        json::with_default("rotation", &W::rotation),
                        json::with_default("pressure", &W::pressure),
                        json::with_default("overrideTilt", &W::overrideTilt),
                        json::optional("overrideTiltX", &W::overrideTiltX),
                        json::optional("overrideTiltY", &W::overrideTiltY),
                        json::with_default("overrideRotation", &W::overrideRotation),
                        json::with_default("overridePressure", &W::overridePressure)};
  }
};

// The per-axis overrides are optional only in that they may be absent: a
// null given for either is refused like any other null.
json::Status refuse_null(const nlohmann::json* value) {
  if (value && value->is_null()) return std::unexpected(json::invalid_type("null", "a boolean"));
  return {};
}

}  // namespace

json::Status Pose::json_read(const nlohmann::json& in, Pose& out, json::ReadMode mode) {
  if (in.is_object()) {
    for (const char* key : {"overrideTiltX", "overrideTiltY"}) {
      const auto it = in.find(key);
      if (auto status = refuse_null(it == in.end() ? nullptr : &*it); !status) return status;
    }
  } else if (in.is_array()) {
    for (std::size_t i : {std::size_t{6}, std::size_t{7}}) {
      if (auto status = refuse_null(i < in.size() ? &in[i] : nullptr); !status) return status;
    }
  }
  PoseWire wire;
  if (auto status = json::detail::read_record(in, wire, mode); !status) return status;
  out = Pose{.enabled = wire.enabled,
             .tiltX = wire.tiltX,
             .tiltY = wire.tiltY,
             .rotation = wire.rotation,
             .pressure = wire.pressure,
             .overrideTiltX = wire.overrideTiltX.value_or(wire.overrideTilt),
             .overrideTiltY = wire.overrideTiltY.value_or(wire.overrideTilt),
             .overrideRotation = wire.overrideRotation,
             .overridePressure = wire.overridePressure};
  return {};
}

bool Pose::json_visit(json::Visitor& v, const Pose& pose) {
  const PoseWire wire{.enabled = pose.enabled,
                      .tiltX = pose.tiltX,
                      .tiltY = pose.tiltY,
                      .rotation = pose.rotation,
                      .pressure = pose.pressure,
                      .overrideTilt = pose.overrideTiltX && pose.overrideTiltY,
                      .overrideTiltX = pose.overrideTiltX,
                      .overrideTiltY = pose.overrideTiltY,
                      .overrideRotation = pose.overrideRotation,
                      .overridePressure = pose.overridePressure};
  return json::detail::visit(v, wire);
}

}  // namespace marblewick_paint::brush

MW_JSON_ENTRY_POINTS(marblewick_paint::brush::Dynamic);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::ShapeDynamics);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::Scattering);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::Texture);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::DualBrush);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::ColorDynamics);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::Transfer);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::Pose);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::Smoothing);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::SectionLocks);
