#pragma once
// The section records of a brush: one dynamic, and the shape dynamics,
// scattering, texture, dual brush, colour dynamics, transfer, pose,
// smoothing and lock sections. Every key optional on reading; all written.

#include "libs/base/json/fields.hpp"
#include "libs/base/json/hook.hpp"
#include "libs/paint/brush/enums.hpp"
#include "libs/paint/curve.hpp"

#include <cstdint>
#include <string_view>

namespace marblewick_paint::brush {

// A random jitter, a control source and a response curve.
struct Dynamic {
  float jitter = 0.0f;
  Control control = Control::Off;
  std::uint32_t fadeSteps = 25;  // 0 acts as 1
  float minimum = 0.0f;
  curve::ResponseCurve curve;

  bool operator==(const Dynamic&) const = default;

  static constexpr std::string_view json_name = "Dynamic";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{json::with_default("jitter", &Dynamic::jitter),
                        json::with_default("control", &Dynamic::control),
                        json::with_default("fadeSteps", &Dynamic::fadeSteps),
                        json::with_default("minimum", &Dynamic::minimum),
                        json::with_default("curve", &Dynamic::curve)};
  }
};

struct ShapeDynamics {
  bool enabled = false;
  Dynamic size;
  float tiltScale = 0.0f;
  Dynamic angle;
  Dynamic roundness;
  bool flipXJitter = false;
  bool flipYJitter = false;
  bool brushProjection = false;

  bool operator==(const ShapeDynamics&) const = default;

  static constexpr std::string_view json_name = "ShapeDynamics";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = ShapeDynamics;
    return json::Fields{json::with_default("enabled", &S::enabled),
                        json::with_default("size", &S::size),
                        json::with_default("tiltScale", &S::tiltScale),
                        json::with_default("angle", &S::angle),
                        json::with_default("roundness", &S::roundness),
                        json::with_default("flipXJitter", &S::flipXJitter),
                        json::with_default("flipYJitter", &S::flipYJitter),
                        json::with_default("brushProjection", &S::brushProjection)};
  }
};

struct Scattering {
  bool enabled = false;
  Dynamic scatter;  // jitter: displacement in dab radii, 0..10
  bool bothAxes = false;
  std::uint32_t count = 1;  // 0 acts as 1, above 16 as 16
  Dynamic countJitter;

  bool operator==(const Scattering&) const = default;

  static constexpr std::string_view json_name = "Scattering";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = Scattering;
    return json::Fields{json::with_default("enabled", &S::enabled),
                        json::with_default("scatter", &S::scatter),
                        json::with_default("bothAxes", &S::bothAxes),
                        json::with_default("count", &S::count),
                        json::with_default("countJitter", &S::countJitter)};
  }
};

struct Texture {
  bool enabled = false;
  Pattern pattern;  // procedural paper, 128, seed 1
  bool invert = false;
  float scale = 1.0f;
  float brightness = 0.0f;
  float contrast = 0.0f;
  bool eachTip = false;
  MaskMode mode = MaskMode::Multiply;
  float depth = 1.0f;
  Dynamic depthJitter;

  bool operator==(const Texture&) const = default;

  static constexpr std::string_view json_name = "Texture";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = Texture;
    return json::Fields{json::with_default("enabled", &S::enabled),
                        json::with_default("pattern", &S::pattern),
                        json::with_default("invert", &S::invert),
                        json::with_default("scale", &S::scale),
                        json::with_default("brightness", &S::brightness),
                        json::with_default("contrast", &S::contrast),
                        json::with_default("eachTip", &S::eachTip),
                        json::with_default("mode", &S::mode),
                        json::with_default("depth", &S::depth),
                        json::with_default("depthJitter", &S::depthJitter)};
  }
};

struct DualBrush {
  bool enabled = false;
  MaskMode mode = MaskMode::Multiply;
  TipShape tip;
  float size = 20.0f;
  float hardness = 1.0f;
  float roundness = 1.0f;
  float angle = 0.0f;
  float spacing = 0.25f;
  float scatter = 0.0f;
  bool bothAxes = false;
  std::uint32_t count = 1;
  bool flip = false;

  bool operator==(const DualBrush&) const = default;

  static constexpr std::string_view json_name = "DualBrush";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = DualBrush;
    return json::Fields{json::with_default("enabled", &S::enabled),
                        json::with_default("mode", &S::mode),
                        json::with_default("tip", &S::tip),
                        json::with_default("size", &S::size),
                        json::with_default("hardness", &S::hardness),
                        json::with_default("roundness", &S::roundness),
                        json::with_default("angle", &S::angle),
                        json::with_default("spacing", &S::spacing),
                        json::with_default("scatter", &S::scatter),
                        json::with_default("bothAxes", &S::bothAxes),
                        json::with_default("count", &S::count),
                        json::with_default("flip", &S::flip)};
  }
};

struct ColorDynamics {
  bool enabled = false;
  bool perTip = true;
  Dynamic fgBg;
  float hueJitter = 0.0f;
  float saturationJitter = 0.0f;
  float brightnessJitter = 0.0f;
  float purity = 0.0f;

  bool operator==(const ColorDynamics&) const = default;

  static constexpr std::string_view json_name = "ColorDynamics";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = ColorDynamics;
    return json::Fields{json::with_default("enabled", &S::enabled),
                        json::with_default("perTip", &S::perTip),
                        json::with_default("fgBg", &S::fgBg),
                        json::with_default("hueJitter", &S::hueJitter),
                        json::with_default("saturationJitter", &S::saturationJitter),
                        json::with_default("brightnessJitter", &S::brightnessJitter),
                        json::with_default("purity", &S::purity)};
  }
};

struct Transfer {
  bool enabled = false;
  Dynamic opacity;
  Dynamic flow;
  Dynamic wetness;
  Dynamic mix;

  bool operator==(const Transfer&) const = default;

  static constexpr std::string_view json_name = "Transfer";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = Transfer;
    return json::Fields{json::with_default("enabled", &S::enabled),
                        json::with_default("opacity", &S::opacity),
                        json::with_default("flow", &S::flow),
                        json::with_default("wetness", &S::wetness),
                        json::with_default("mix", &S::mix)};
  }
};

// Fixed pen values for the whole stroke; overrides act only while enabled.
// Read and written in its wire form, which also takes the single tilt
// override of older brushes ("overrideTilt").
struct Pose {
  bool enabled = false;
  float tiltX = 0.0f;
  float tiltY = 0.0f;
  float rotation = 0.0f;
  float pressure = 1.0f;
  bool overrideTiltX = false;
  bool overrideTiltY = false;
  bool overrideRotation = false;
  bool overridePressure = false;

  bool operator==(const Pose&) const = default;

  static marblewick_base::json::Status json_read(const nlohmann::json& in, Pose& out,
                                                 marblewick_base::json::ReadMode mode);
  static bool json_visit(marblewick_base::json::Visitor& v, const Pose& pose);
};

struct Smoothing {
  bool enabled = true;
  float amount = 0.0f;
  bool pulledString = false;
  bool catchUp = true;
  bool catchUpOnEnd = true;
  bool adjustForZoom = true;

  bool operator==(const Smoothing&) const = default;

  static constexpr std::string_view json_name = "Smoothing";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = Smoothing;
    return json::Fields{json::with_default("enabled", &S::enabled),
                        json::with_default("amount", &S::amount),
                        json::with_default("pulledString", &S::pulledString),
                        json::with_default("catchUp", &S::catchUp),
                        json::with_default("catchUpOnEnd", &S::catchUpOnEnd),
                        json::with_default("adjustForZoom", &S::adjustForZoom)};
  }
};

// A set flag keeps that part of the current brush when a preset is picked.
struct SectionLocks {
  bool shapeDynamics = false;
  bool scattering = false;
  bool texture = false;
  bool dualBrush = false;
  bool colorDynamics = false;
  bool transfer = false;
  bool pose = false;
  bool noise = false;
  bool wetEdges = false;
  bool buildUp = false;
  bool smoothing = false;
  bool protectTexture = false;

  bool operator==(const SectionLocks&) const = default;

  static constexpr std::string_view json_name = "SectionLocks";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = SectionLocks;
    return json::Fields{json::with_default("shapeDynamics", &S::shapeDynamics),
                        json::with_default("scattering", &S::scattering),
                        json::with_default("texture", &S::texture),
                        json::with_default("dualBrush", &S::dualBrush),
                        json::with_default("colorDynamics", &S::colorDynamics),
                        json::with_default("transfer", &S::transfer),
                        json::with_default("pose", &S::pose),
                        json::with_default("noise", &S::noise),
                        json::with_default("wetEdges", &S::wetEdges),
                        json::with_default("buildUp", &S::buildUp),
                        json::with_default("smoothing", &S::smoothing),
                        json::with_default("protectTexture", &S::protectTexture)};
  }
};

}  // namespace marblewick_paint::brush
