#include "libs/psd/grd.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "libs/base/num_cast.hpp"

namespace marblewick_psd::grd {

using descriptor::Descriptor;
using descriptor::Id;
using descriptor::UnicodeString;
using descriptor::Value;
using error::PsdError;

namespace {

using Items = std::span<const std::pair<Id, Value>>;

const Value* first(Items items, std::string_view key) {
  for (const auto& [k, v] : items)
    if (k.matches(key)) return &v;
  return nullptr;
}

// The stored number, NaN kept; nothing for a missing item or another kind.
std::optional<float> number(Items items, std::string_view key) {
  const Value* v = first(items, key);
  if (v == nullptr) return std::nullopt;
  double d = 0;
  if (const auto* x = v->as<Value::Double>()) {
    d = x->value;
  } else if (const auto* x = v->as<Value::UnitFloat>()) {
    d = x->value;
  } else if (const auto* x = v->as<Value::Integer>()) {
    d = x->value;
  } else if (const auto* x = v->as<Value::LargeInteger>()) {
    d = static_cast<double>(x->value);
  } else {
    return std::nullopt;
  }
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(d, -kMax, kMax));
}

float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A percentage with its default, NaN after the division taking `nan_as`.
float percent(Items items, std::string_view key, float nan_as) {
  const float v = number(items, key).value_or(100.0f * nan_as) / 100.0f;
  return std::isnan(v) ? nan_as : unit(v);
}

float location(Items items) { return unit(f(items, "Lctn") / 4096.0f); }

const Descriptor* object(const Value* v) {
  if (v == nullptr) return nullptr;
  if (const auto* o = v->as<Value::Object>()) return &o->descriptor;
  if (const auto* o = v->as<Value::GlobalObject>()) return &o->descriptor;
  return nullptr;
}

const Id* enum_value(Items items, std::string_view key) {
  const Value* v = first(items, key);
  const auto* e = v == nullptr ? nullptr : v->as<Value::Enum>();
  return e == nullptr ? nullptr : &e->value;
}

std::optional<GrdColor> user_color(const Descriptor& c) {
  const Items it = c.items;
  const Id& cls = c.class_id;
  if (cls.matches("RGBC"))
    return GrdColor{GrdColor::Rgb{unit(f(it, "Rd  ") / 255.0f), unit(f(it, "Grn ") / 255.0f),
                                  unit(f(it, "Bl  ") / 255.0f)}};
  if (cls.matches("HSBC")) {
    float hue = f(it, "H   ");
    if (hue < 0.0f || hue > 360.0f) {
      hue = std::fmod(hue, 360.0f);
      if (hue < 0.0f) hue += 360.0f;
    }
    return GrdColor{GrdColor::Hsb{hue, unit(f(it, "Strt") / 100.0f), unit(f(it, "Brgh") / 100.0f)}};
  }
  if (cls.matches("CMYC"))
    return GrdColor{GrdColor::Cmyk{unit(f(it, "Cyn ") / 100.0f), unit(f(it, "Mgnt") / 100.0f),
                                   unit(f(it, "Ylw ") / 100.0f), unit(f(it, "Blck") / 100.0f)}};
  if (cls.matches("LbCl"))
    return GrdColor{GrdColor::Lab{std::clamp(f(it, "Lmnc"), 0.0f, 100.0f),
                                  std::clamp(f(it, "A   "), -128.0f, 127.0f),
                                  std::clamp(f(it, "B   "), -128.0f, 127.0f)}};
  if (cls.matches("Grsc")) return GrdColor{GrdColor::Gray{unit(f(it, "Gry ") / 100.0f)}};
  return std::nullopt;
}

std::optional<GrdStop> color_stop(const Descriptor& d) {
  const Items it = d.items;
  GrdStop stop;
  const Id* type = enum_value(it, "Type");
  if (type != nullptr && type->matches("FrgC")) {
    stop.color = GrdColor{GrdColor::Foreground{}};
  } else if (type != nullptr && type->matches("BckC")) {
    stop.color = GrdColor{GrdColor::Background{}};
  } else {
    const Descriptor* c = object(first(it, "Clr "));
    if (c == nullptr) return std::nullopt;
    auto color = user_color(*c);
    if (!color) return std::nullopt;
    stop.color = *color;
  }
  stop.location = location(it);
  stop.midpoint = percent(it, "Mdpn", 0.5f);
  return stop;
}

GrdGradient gradient(const Descriptor& g) {
  const Items it = g.items;
  GrdGradient out;
  if (const Value* name = first(it, "Nm  "))
    if (const auto* t = name->as<Value::Text>()) out.name = t->text.to_string_lossy();
  const Id* form = enum_value(it, "GrdF");
  out.noise = form != nullptr && form->matches("ClNs");
  auto list = [&](std::string_view key) -> std::span<const Value> {
    const Value* v = first(it, key);
    const auto* l = v == nullptr ? nullptr : v->as<Value::List>();
    if (l == nullptr) return {};
    return std::span(l->values).first(std::min(l->values.size(), MAX_STOPS));
  };
  for (const Value& v : list("Clrs")) {
    const auto* o = v.as<Value::Object>();
    if (o == nullptr) continue;
    if (auto stop = color_stop(o->descriptor)) out.stops.push_back(*stop);
  }
  for (const Value& v : list("Trns")) {
    const auto* o = v.as<Value::Object>();
    if (o == nullptr) continue;
    const Items t = o->descriptor.items;
    out.transparency.push_back({location(t), percent(t, "Opct", 1.0f), percent(t, "Mdpn", 0.5f)});
  }
  return out;
}

Descriptor make(std::string_view class_id) { return Descriptor{{}, Id::make(class_id), {}}; }

Value rounded(double v) {
  return Value::Integer{marblewick_base::saturating_round<std::int32_t>(v)};
}

Value stop_value(const GrdStop& s) {
  Descriptor d = make("Clrt");
  std::string_view type = "UsrS";
  if (std::holds_alternative<GrdColor::Foreground>(s.color.value)) {
    type = "FrgC";
  } else if (std::holds_alternative<GrdColor::Background>(s.color.value)) {
    type = "BckC";
  } else {
    // Other models have no written form; callers convert them to RGB.
    GrdColor::Rgb rgb{0, 0, 0};
    if (const auto* c = std::get_if<GrdColor::Rgb>(&s.color.value)) rgb = *c;
    d = std::move(d).with(
        "Clr ", Value::Object{make("RGBC")
                                  .with("Rd  ", Value::Double{double{rgb.red} * 255.0})
                                  .with("Grn ", Value::Double{double{rgb.green} * 255.0})
                                  .with("Bl  ", Value::Double{double{rgb.blue} * 255.0})});
  }
  return Value::Object{std::move(d)
                           .with("Type", Value::Enum{Id::make("Clry"), Id::make(type)})
                           .with("Lctn", rounded(double{s.location} * 4096.0))
                           .with("Mdpn", rounded(double{s.midpoint} * 100.0))};
}

}  // namespace

float f(Items items, std::string_view key) {
  const float v = number(items, key).value_or(0.0f);
  return std::isnan(v) ? 0.0f : v;
}

PsdResult<std::vector<GrdGradient>> parse(std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  auto sig = r.array();
  if (!sig) return std::unexpected(sig.error());
  if (*sig != std::array<std::uint8_t, 4>{'8', 'B', 'G', 'R'})
    return std::unexpected(PsdError::invalid_signature(*sig, "8BGR"));
  auto version = r.u16();
  if (!version) return std::unexpected(version.error());
  if (*version != GRD_VERSION)
    return std::unexpected(PsdError::unsupported(
        fmt::format("gradient file version {} (only version 5 is supported)", *version)));
  auto vd = descriptor::VersionedDescriptor::read(r);
  if (!vd) return std::unexpected(vd.error());
  std::vector<GrdGradient> out;
  const Value* grdl = vd->descriptor.get("GrdL");
  if (const auto* list = grdl == nullptr ? nullptr : grdl->as<Value::List>()) {
    const std::size_t n = std::min(list->values.size(), MAX_GRADIENTS);
    for (std::size_t i = 0; i < n; ++i) {
      const auto* entry = list->values[i].as<Value::Object>();
      if (entry == nullptr) continue;
      if (const Descriptor* g = object(entry->descriptor.get("Grad")))
        out.push_back(gradient(*g));
    }
  }
  if (out.empty()) return std::unexpected(PsdError::invalid("the gradient file holds no gradients"));
  return out;
}

io::Bytes write(std::span<const GrdGradient> gradients) {
  Value::List list;
  list.values.reserve(gradients.size());
  for (const GrdGradient& g : gradients) {
    Value::List stops;
    for (const GrdStop& s : g.stops) stops.values.push_back(stop_value(s));
    Value::List trns;
    for (const GrdTransparencyStop& t : g.transparency)
      trns.values.emplace_back(Value::Object{
          make("TrnS")
              .with("Opct", Value::UnitFloat{{'#', 'P', 'r', 'c'}, double{t.opacity} * 100.0})
              .with("Lctn", rounded(double{t.location} * 4096.0))
              .with("Mdpn", rounded(double{t.midpoint} * 100.0))});
    Descriptor grad =
        make("Grdn")
            .with("Nm  ", Value::Text{UnicodeString::new_nul(g.name)})
            .with("GrdF", Value::Enum{Id::make("GrdF"), Id::make(g.noise ? "ClNs" : "CstS")})
            .with("Intr", Value::Double{4096.0})
            .with("Clrs", std::move(stops))
            .with("Trns", std::move(trns));
    list.values.emplace_back(Value::Object{make("Grdn").with("Grad", Value::Object{std::move(grad)})});
  }
  io::Bytes out;
  io::put_key(out, "8BGR");
  io::put_u16(out, GRD_VERSION);
  const descriptor::VersionedDescriptor vd{descriptor::DESCRIPTOR_VERSION,
                                           make("null").with("GrdL", std::move(list))};
  io::put_bytes(out, vd.to_bytes());
  return out;
}

}  // namespace marblewick_psd::grd
