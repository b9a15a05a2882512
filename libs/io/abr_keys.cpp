#include "libs/io/abr_keys.hpp"

#include <algorithm>
#include <cmath>

namespace marblewick_io::abr_keys {

namespace d = marblewick_psd::descriptor;
using brush::Control;
using brush::MaskMode;

const std::array<std::string_view, 59> TOP_LEVEL_KEYS{
    "Nm  ", "Brsh", "useTipDynamics", "flipX", "flipY", "brushProjection", "minimumDiameter",
    "minimumRoundness", "tiltScale", "szVr", "angleDynamics", "roundnessDynamics", "useScatter", "Spcn",
    "Cnt ", "bothAxes", "countDynamics", "scatterDynamics", "dualBrush", "brushGroup", "useTexture", "TxtC",
    "interpretation", "textureBlendMode", "textureDepth", "minimumDepth", "textureDepthDynamics", "Txtr",
    "textureScale", "InvT", "protectTexture", "textureBrightness", "textureContrast", "usePaintDynamics",
    "prVr", "opVr", "wtVr", "mxVr", "useColorDynamics", "clVr", "H   ", "Strt", "Brgh", "purity",
    "colorDynamicsPerTip", "Wtdg", "Nose", "Rpt ", "useLegacy", "useBrushPose", "overridePoseAngle",
    "overridePoseTiltX", "overridePoseTiltY", "overridePosePressure", "brushPosePressure", "brushPoseTiltX",
    "brushPoseTiltY", "brushPoseAngle", "toolOptions"};

namespace {

float clamp_to(double v, double lo, double hi) { return static_cast<float>(std::clamp(v, lo, hi)); }

// v / 100 clamped, or the default.
float percent(const Descriptor& desc, std::string_view key, double lo, double hi, float fallback) {
  const auto v = number(desc, key);
  return v ? clamp_to(*v / 100.0, lo, hi) : fallback;
}

bool flag(const Descriptor& desc, std::string_view key, bool fallback) {
  return boolean(desc, key).value_or(fallback);
}

// A section switch: present, boolean and true.
bool on(const Descriptor& desc, std::string_view key) { return boolean(desc, key).value_or(false); }

std::uint32_t count(const Descriptor& desc, std::string_view key) {
  const auto v = number(desc, key);
  return v ? static_cast<std::uint32_t>(std::clamp(*v, 1.0, 16.0)) : 1u;
}

bool well_formed_utf16(const std::vector<std::uint16_t>& units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<double> number(const Descriptor& desc, std::string_view key) {
  const Value* v = desc.get(key);
  if (!v) return std::nullopt;
  std::optional<double> out;
  if (const auto* x = v->as<Value::Double>()) out = x->value;
  if (const auto* x = v->as<Value::UnitFloat>()) out = x->value;
  if (const auto* x = v->as<Value::Integer>()) out = x->value;
  if (const auto* x = v->as<Value::LargeInteger>()) out = static_cast<double>(x->value);
  if (out && !std::isfinite(*out)) return std::nullopt;
  return out;
}

std::optional<bool> boolean(const Descriptor& desc, std::string_view key) {
  const Value* v = desc.get(key);
  if (const auto* b = v ? v->as<Value::Bool>() : nullptr) return b->value;
  return std::nullopt;
}

std::optional<std::string> text(const Descriptor& desc, std::string_view key) {
  const Value* v = desc.get(key);
  const auto* t = v ? v->as<Value::Text>() : nullptr;
  if (!t || !well_formed_utf16(t->text.units)) return std::nullopt;
  return t->text.to_string_lossy();
}

const Descriptor* object(const Descriptor& desc, std::string_view key) {
  const Value* v = desc.get(key);
  if (!v) return nullptr;
  if (const auto* o = v->as<Value::Object>()) return &o->descriptor;
  if (const auto* o = v->as<Value::GlobalObject>()) return &o->descriptor;
  return nullptr;
}

std::optional<std::string> enum_value(const Descriptor& desc, std::string_view key) {
  const Value* v = desc.get(key);
  const auto* e = v ? v->as<Value::Enum>() : nullptr;
  if (!e) return std::nullopt;
  const auto bytes = e->value.bytes();
  std::string out;
  // Lossy: bytes that are not UTF-8 are kept as they are here; ids are ASCII.
  out.assign(bytes.begin(), bytes.end());
  return out;
}

std::optional<MaskMode> mask_mode(const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  static constexpr std::pair<std::string_view, MaskMode> table[] = {
      {"Mltp", MaskMode::Multiply},     {"Sbtr", MaskMode::Subtract},       {"Drkn", MaskMode::Darken},
      {"Ovrl", MaskMode::Overlay},      {"CDdg", MaskMode::ColorDodge},     {"CBrn", MaskMode::ColorBurn},
      {"linearBurn", MaskMode::LinearBurn}, {"hardMix", MaskMode::HardMix}, {"linearHeight", MaskMode::LinearHeight},
      {"Hght", MaskMode::Height},       {"height", MaskMode::Height}};
  for (const auto& [name, mode] : table) {
    if (*id == name) return mode;
  }
  return std::nullopt;
}

brush::Dynamic dynamic(const Descriptor* variance, WarningSet& warnings) {
  brush::Dynamic out;
  if (!variance) return out;
  if (const auto code = number(*variance, "bVTy")) {
    const double c = std::trunc(*code);
    static constexpr Control controls[] = {Control::Off,         Control::Fade,     Control::PenPressure,
                                           Control::PenTilt,     Control::StylusWheel, Control::InitialDirection,
                                           Control::Direction,   Control::Rotation, Control::Rotation};
    if (c >= 0 && c <= 8) out.control = controls[static_cast<int>(c)];
    if (c == 7) warnings.emplace(INITIAL_ROTATION_WARNING);
  }
  if (const auto steps = number(*variance, "fStp")) {
    out.fadeSteps = static_cast<std::uint32_t>(std::clamp(*steps, 1.0, 9999.0));
  }
  if (const auto jitter = number(*variance, "jitter")) out.jitter = *jitter > 0 ? static_cast<float>(*jitter / 100.0) : 0.0f;
  out.minimum = percent(*variance, "Mnm ", 0, 1, 0);
  return out;
}

void read_tip_keys(const Descriptor& tip, float default_size, brush::BrushSettings& out) {
  const auto size = number(tip, "Dmtr");
  out.size = size ? clamp_to(*size, 1, 5000) : default_size;
  out.hardness = percent(tip, "Hrdn", 0, 1, 1);
  const auto angle = number(tip, "Angl");
  out.angle = angle ? static_cast<float>(*angle) : 0.0f;
  out.roundness = percent(tip, "Rndn", 0.01, 1, 1);
  out.spacing = percent(tip, "Spcn", 0.01, 10, 0.25f);
  out.spacingEnabled = flag(tip, "Intr", true);
  out.flipX = flag(tip, "flipX", false);
  out.flipY = flag(tip, "flipY", false);
}

void read_shape_dynamics(const Descriptor& desc, brush::BrushSettings& out, WarningSet& warnings) {
  if (!on(desc, "useTipDynamics")) return;
  auto& s = out.shapeDynamics;
  s.enabled = true;
  s.flipXJitter = flag(desc, "flipX", false);
  s.flipYJitter = flag(desc, "flipY", false);
  s.brushProjection = flag(desc, "brushProjection", false);
  s.tiltScale = percent(desc, "tiltScale", 0, 2, 0);
  s.size = dynamic(object(desc, "szVr"), warnings);
  s.angle = dynamic(object(desc, "angleDynamics"), warnings);
  s.roundness = dynamic(object(desc, "roundnessDynamics"), warnings);
  s.size.minimum = percent(desc, "minimumDiameter", 0, 1, s.size.minimum);
  s.roundness.minimum = percent(desc, "minimumRoundness", 0, 1, s.roundness.minimum);
}

void read_scattering(const Descriptor& desc, brush::BrushSettings& out, WarningSet& warnings) {
  if (!on(desc, "useScatter")) return;
  auto& s = out.scattering;
  s.enabled = true;
  s.count = count(desc, "Cnt ");
  s.bothAxes = flag(desc, "bothAxes", false);
  s.countJitter = dynamic(object(desc, "countDynamics"), warnings);
  s.scatter = dynamic(object(desc, "scatterDynamics"), warnings);
}

bool read_texture(const Descriptor& desc, brush::BrushSettings& out, WarningSet& warnings) {
  if (!on(desc, "useTexture")) return false;
  auto& t = out.texture;
  t.enabled = true;
  t.eachTip = flag(desc, "TxtC", false);
  t.mode = mask_mode(enum_value(desc, "textureBlendMode")).value_or(MaskMode::Multiply);
  t.depth = percent(desc, "textureDepth", 0, 1, 1);
  t.depthJitter = dynamic(object(desc, "textureDepthDynamics"), warnings);
  t.depthJitter.minimum = percent(desc, "minimumDepth", 0, 1, t.depthJitter.minimum);
  t.scale = percent(desc, "textureScale", 0.01, 10, 1);
  t.invert = flag(desc, "InvT", false);
  const auto brightness = number(desc, "textureBrightness");
  t.brightness = brightness ? clamp_to(*brightness / 150.0, -1, 1) : 0.0f;
  const auto contrast = number(desc, "textureContrast");
  t.contrast = contrast ? clamp_to(*contrast >= 0 ? *contrast / 100.0 : *contrast / 50.0, -1, 1) : 0.0f;
  return object(desc, "Txtr") != nullptr;
}

void read_color_dynamics(const Descriptor& desc, brush::BrushSettings& out, WarningSet& warnings) {
  if (!on(desc, "useColorDynamics")) return;
  auto& c = out.colorDynamics;
  c.enabled = true;
  c.fgBg = dynamic(object(desc, "clVr"), warnings);
  c.hueJitter = percent(desc, "H   ", 0, 1, 0);
  c.saturationJitter = percent(desc, "Strt", 0, 1, 0);
  c.brightnessJitter = percent(desc, "Brgh", 0, 1, 0);
  c.purity = percent(desc, "purity", -1, 1, 0);
  c.perTip = flag(desc, "colorDynamicsPerTip", true);
}

void read_transfer(const Descriptor& desc, brush::BrushSettings& out, WarningSet& warnings) {
  if (!on(desc, "usePaintDynamics")) return;
  auto& t = out.transfer;
  t.enabled = true;
  t.flow = dynamic(object(desc, "prVr"), warnings);
  t.opacity = dynamic(object(desc, "opVr"), warnings);
  t.wetness = dynamic(object(desc, "wtVr"), warnings);
  t.mix = dynamic(object(desc, "mxVr"), warnings);
}

void read_pose(const Descriptor& desc, brush::BrushSettings& out) {
  if (!on(desc, "useBrushPose")) return;
  auto& p = out.pose;
  p.enabled = true;
  p.overrideRotation = flag(desc, "overridePoseAngle", false);
  p.overrideTiltX = flag(desc, "overridePoseTiltX", false);
  p.overrideTiltY = flag(desc, "overridePoseTiltY", false);
  p.overridePressure = flag(desc, "overridePosePressure", false);
  p.pressure = percent(desc, "brushPosePressure", 0, 1, 1);
  const auto tilt_x = number(desc, "brushPoseTiltX");
  p.tiltX = tilt_x ? clamp_to(*tilt_x * 0.9, -90, 90) : 0.0f;
  const auto tilt_y = number(desc, "brushPoseTiltY");
  p.tiltY = tilt_y ? clamp_to(*tilt_y * 0.9, -90, 90) : 0.0f;
  if (const auto angle = number(desc, "brushPoseAngle")) {
    double r = std::fmod(*angle, 360.0);
    if (r < 0) r += 360.0;
    p.rotation = static_cast<float>(r);
  }
}

void read_switches(const Descriptor& desc, brush::BrushSettings& out) {
  out.protectTexture = flag(desc, "protectTexture", false);
  out.noise = flag(desc, "Nose", false);
  out.wetEdges = flag(desc, "Wtdg", false);
  out.buildUp = flag(desc, "Rpt ", false);
}

void read_tool_options(const Descriptor& tool, brush::BrushSettings& out, WarningSet& warnings) {
  out.opacity = percent(tool, "Opct", 0, 1, out.opacity);
  out.flow = percent(tool, "flow", 0, 1, out.flow);
  out.mixer.flow = percent(tool, "flow", 0, 1, out.mixer.flow);
  out.pressureSize = flag(tool, "usePressureOverridesSize", false);
  out.pressureOpacity = flag(tool, "usePressureOverridesOpacity", false);
  out.smoothing.enabled = flag(tool, "smoothing", true);
  out.smoothing.amount = percent(tool, "smoothingValue", 0, 1, out.smoothing.amount);
  out.smoothing.pulledString = flag(tool, "smoothingRadiusMode", out.smoothing.pulledString);
  out.smoothing.catchUp = flag(tool, "smoothingCatchup", out.smoothing.catchUp);
  out.smoothing.catchUpOnEnd = flag(tool, "smoothingCatchupAtEnd", out.smoothing.catchUpOnEnd);
  out.smoothing.adjustForZoom = flag(tool, "smoothingZoomCompensation", out.smoothing.adjustForZoom);
  auto first_number = [&](std::initializer_list<std::string_view> keys, float fallback) {
    for (const auto key : keys) {
      if (const auto v = number(tool, key)) return clamp_to(*v / 100.0, 0, 1);
    }
    return fallback;
  };
  out.mixer.wet = first_number({"wetness", "Wtns", "wet"}, 0.5f);
  out.mixer.load = first_number({"dryness", "load", "Ld  "}, 0.5f);
  out.mixer.mix = first_number({"mix", "mixRatio", "Mx  "}, 0.5f);
  out.mixer.sampleAllLayers = false;
  for (const auto key : {"sampleMerged", "useAllLayers", "sampleAllLayers", "Mrgd"}) {
    if (const auto b = boolean(tool, key)) {
      out.mixer.sampleAllLayers = *b;
      break;
    }
  }
  if (const auto mode = enum_value(tool, "Md  "); mode && *mode != "Nrml") warnings.emplace(TOOL_BLEND_WARNING);
}

void read_dual_keys(const Descriptor& dual_descriptor, const Descriptor* tip,
                    brush::DualBrush& dual, WarningSet& warnings) {
  bool spacing_read = false;
  if (tip) {
    dual.hardness = percent(*tip, "Hrdn", 0, 1, 1);
    dual.roundness = percent(*tip, "Rndn", 0.01, 1, 1);
    const auto angle = number(*tip, "Angl");
    dual.angle = angle ? static_cast<float>(*angle) : 0.0f;
    if (const auto spacing = number(*tip, "Spcn")) {
      dual.spacing = clamp_to(*spacing / 100.0, 0.01, 10);
      spacing_read = true;
    }
  }
  dual.mode = mask_mode(enum_value(dual_descriptor, "BlnM")).value_or(MaskMode::Multiply);
  dual.flip = flag(dual_descriptor, "Flip", false);
  if (!spacing_read) {
    if (const auto spacing = number(dual_descriptor, "Spcn")) dual.spacing = clamp_to(*spacing / 100.0, 0.01, 10);
  }
  dual.scatter = dynamic(object(dual_descriptor, "scatterDynamics"), warnings).jitter;
  dual.bothAxes = flag(dual_descriptor, "bothAxes", false);
  dual.count = count(dual_descriptor, "Cnt ");
}

}  // namespace marblewick_io::abr_keys

namespace marblewick_io::abr_keys::write {

namespace {

Value unit_float(const char (&unit)[5], double v) {
  return Value::UnitFloat{{static_cast<std::uint8_t>(unit[0]), static_cast<std::uint8_t>(unit[1]),
                           static_cast<std::uint8_t>(unit[2]), static_cast<std::uint8_t>(unit[3])},
                          v};
}

std::int32_t control_code(brush::Control c) {
  switch (c) {
    case Control::Off: return 0;
    case Control::Fade: return 1;
    case Control::PenPressure: return 2;
    case Control::PenTilt: return 3;
    case Control::StylusWheel: return 4;
    case Control::InitialDirection: return 5;
    case Control::Direction: return 6;
    case Control::Rotation: return 8;
  }
  return 0;
}

void put(Descriptor& d, std::string_view key, Value v) { d = std::move(d).with(key, std::move(v)); }

}  // namespace

double dec4(double x) { return std::round(x * 10000.0) / 10000.0; }

std::int32_t rnd(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::round(x);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

Value percentage(double fraction) { return unit_float("#Prc", dec4(fraction * 100.0)); }
Value pixels(double size) { return unit_float("#Pxl", dec4(size)); }
Value degrees(double angle) { return unit_float("#Ang", dec4(angle)); }
Value integer(std::int32_t v) { return Value::Integer{v}; }
Value flag(bool v) { return Value::Bool{v}; }
Value text(std::string_view t) { return Value::Text{d::UnicodeString::new_nul(t)}; }
Value object(Descriptor desc) { return Value::Object{std::move(desc)}; }
Descriptor descriptor(std::string_view class_id) { return Descriptor{{}, d::Id::make(class_id), {}}; }

Value mask_mode(MaskMode mode) {
  static constexpr std::string_view ids[] = {"Mltp", "Sbtr", "Drkn", "Ovrl", "CDdg",
                                             "CBrn", "linearBurn", "hardMix", "linearHeight", "Hght"};
  return Value::Enum{d::Id::make("BlnM"), d::Id::make(ids[static_cast<std::size_t>(mode)])};
}

std::int32_t count(std::uint32_t c) { return static_cast<std::int32_t>(std::clamp<std::uint32_t>(c, 1, 16)); }

Descriptor dynamic(const brush::Dynamic& dyn) {
  return descriptor("brVr")
      .with("bVTy", integer(control_code(dyn.control)))
      .with("fStp", integer(static_cast<std::int32_t>(std::clamp<std::uint32_t>(dyn.fadeSteps, 1, 9999))))
      .with("jitter", percentage(dyn.jitter))
      .with("Mnm ", percentage(dyn.minimum));
}

void shape_dynamics(Descriptor& out, const brush::ShapeDynamics& s) {
  put(out, "useTipDynamics", flag(s.enabled));
  if (!s.enabled) return;
  put(out, "flipX", flag(s.flipXJitter));
  put(out, "flipY", flag(s.flipYJitter));
  put(out, "brushProjection", flag(s.brushProjection));
  put(out, "minimumDiameter", percentage(s.size.minimum));
  put(out, "minimumRoundness", percentage(s.roundness.minimum));
  put(out, "tiltScale", percentage(s.tiltScale));
  put(out, "szVr", object(dynamic(s.size)));
  put(out, "angleDynamics", object(dynamic(s.angle)));
  put(out, "roundnessDynamics", object(dynamic(s.roundness)));
}

void scattering(Descriptor& out, const brush::Scattering& s) {
  put(out, "useScatter", flag(s.enabled));
  if (!s.enabled) return;
  put(out, "Cnt ", integer(count(s.count)));
  put(out, "bothAxes", flag(s.bothAxes));
  put(out, "countDynamics", object(dynamic(s.countJitter)));
  put(out, "scatterDynamics", object(dynamic(s.scatter)));
}

void texture(Descriptor& out, const brush::Texture& t, Descriptor pattern) {
  put(out, "useTexture", flag(t.enabled));
  if (!t.enabled) return;
  put(out, "TxtC", flag(t.eachTip));
  put(out, "textureBlendMode", mask_mode(t.mode));
  put(out, "textureDepth", percentage(t.depth));
  put(out, "minimumDepth", percentage(t.depthJitter.minimum));
  put(out, "textureDepthDynamics", object(dynamic(t.depthJitter)));
  put(out, "Txtr", object(std::move(pattern)));
  put(out, "textureScale", percentage(t.scale));
  put(out, "InvT", flag(t.invert));
  put(out, "textureBrightness", integer(rnd(static_cast<double>(t.brightness) * 150.0)));
  put(out, "textureContrast", integer(rnd(t.contrast >= 0 ? t.contrast * 100.0 : t.contrast * 50.0)));
}

void transfer(Descriptor& out, const brush::Transfer& t) {
  put(out, "usePaintDynamics", flag(t.enabled));
  if (!t.enabled) return;
  put(out, "prVr", object(dynamic(t.flow)));
  put(out, "opVr", object(dynamic(t.opacity)));
  put(out, "wtVr", object(dynamic(t.wetness)));
  put(out, "mxVr", object(dynamic(t.mix)));
}

void color_dynamics(Descriptor& out, const brush::ColorDynamics& c) {
  put(out, "useColorDynamics", flag(c.enabled));
  if (!c.enabled) return;
  put(out, "clVr", object(dynamic(c.fgBg)));
  put(out, "H   ", percentage(c.hueJitter));
  put(out, "Strt", percentage(c.saturationJitter));
  put(out, "Brgh", percentage(c.brightnessJitter));
  put(out, "purity", percentage(c.purity));
  put(out, "colorDynamicsPerTip", flag(c.perTip));
}

void pose(Descriptor& out, const brush::Pose& p) {
  put(out, "useBrushPose", flag(p.enabled));
  if (!p.enabled) return;
  put(out, "overridePoseAngle", flag(p.overrideRotation));
  put(out, "overridePoseTiltX", flag(p.overrideTiltX));
  put(out, "overridePoseTiltY", flag(p.overrideTiltY));
  put(out, "overridePosePressure", flag(p.overridePressure));
  put(out, "brushPosePressure", percentage(p.pressure));
  put(out, "brushPoseTiltX", integer(rnd(p.tiltX / 0.9)));
  put(out, "brushPoseTiltY", integer(rnd(p.tiltY / 0.9)));
  put(out, "brushPoseAngle", integer(rnd(p.rotation)));
}

Descriptor tool_options(const brush::BrushSettings& b) {
  Descriptor out = descriptor("currentToolOptions")
                       .with("Opct", integer(rnd(b.opacity * 100.0)))
                       .with("flow", integer(rnd(b.flow * 100.0)))
                       .with("usePressureOverridesSize", flag(b.pressureSize))
                       .with("usePressureOverridesOpacity", flag(b.pressureOpacity))
                       .with("smoothing", flag(b.smoothing.enabled))
                       .with("smoothingValue", integer(rnd(b.smoothing.amount * 100.0)))
                       .with("smoothingRadiusMode", flag(b.smoothing.pulledString))
                       .with("smoothingCatchup", flag(b.smoothing.catchUp))
                       .with("smoothingCatchupAtEnd", flag(b.smoothing.catchUpOnEnd))
                       .with("smoothingZoomCompensation", flag(b.smoothing.adjustForZoom));
  const auto& m = b.mixer;
  const bool changed = m.wet != 0.5f || m.load != 0.5f || m.mix != 0.5f || m.flow != 1.0f || m.sampleAllLayers ||
                       !m.loadAfterStroke || !m.cleanAfterStroke;
  if (changed) {
    put(out, "wetness", integer(rnd(m.wet * 100.0)));
    put(out, "load", integer(rnd(m.load * 100.0)));
    put(out, "mix", integer(rnd(m.mix * 100.0)));
    put(out, "sampleMerged", flag(m.sampleAllLayers));
  }
  return out;
}

}  // namespace marblewick_io::abr_keys::write
