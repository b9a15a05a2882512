#include "libs/paint/brush/settings.hpp"

#include "libs/base/json/define.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace marblewick_paint::brush {

namespace json = marblewick_base::json;
using Json = nlohmann::json;

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> ALIASES{{
    {"pressure_size", "pressureSize"},
    {"pressure_opacity", "pressureOpacity"},
}};

// Forwards a written walk with every non-finite float made finite.
class FiniteFloats final : public json::Visitor {
 public:
  explicit FiniteFloats(json::Visitor& v) : v_(v) {}

  bool begin_object() override { return v_.begin_object(); }
  bool key(std::string_view key) override { return v_.key(key); }
  bool end_object() override { return v_.end_object(); }
  bool begin_array() override { return v_.begin_array(); }
  bool element(std::size_t index) override { return v_.element(index); }
  bool end_array() override { return v_.end_array(); }
  bool null() override { return v_.null(); }
  bool boolean(bool value) override { return v_.boolean(value); }
  bool string(std::string_view value) override { return v_.string(value); }
  bool signed_integer(std::int64_t value) override { return v_.signed_integer(value); }
  bool unsigned_integer(std::uint64_t value) override { return v_.unsigned_integer(value); }
  bool f32(float value) override {
    if (std::isnan(value)) return v_.f32(0.0f);
    if (std::isinf(value)) return v_.f32(value > 0 ? FLT_MAX : -FLT_MAX);
    return v_.f32(value);
  }
  bool f64(double value) override {
    if (std::isnan(value)) return v_.f64(0.0);
    if (std::isinf(value)) return v_.f64(value > 0 ? DBL_MAX : -DBL_MAX);
    return v_.f64(value);
  }

 private:
  json::Visitor& v_;
};

float bounded_size(float size) { return std::isfinite(size) ? std::clamp(size, 0.5f, 5000.0f) : 0.5f; }

float bounded_scatter(float scatter) { return std::isnan(scatter) ? 0.0f : std::clamp(scatter, 0.0f, 10.0f); }

}  // namespace

BrushSettings BrushSettings::bounded_for_render() const {
  BrushSettings out = *this;
  out.size = bounded_size(size);
  if (out.ornament && out.ornament->validate()) out.ornament.reset();
  out.dualBrush.size = bounded_size(dualBrush.size);
  out.scattering.scatter.jitter = bounded_scatter(scattering.scatter.jitter);
  out.dualBrush.scatter = bounded_scatter(dualBrush.scatter);
  return out;
}

json::Status BrushSettings::json_read(const Json& in, BrushSettings& out, json::ReadMode mode) {
  if (in.is_object()) {
    const bool aliased = std::any_of(ALIASES.begin(), ALIASES.end(),
                                     [&](const auto& alias) { return in.contains(alias.first); });
    if (aliased) {
      Json renamed = in;
      for (const auto& [alias, key] : ALIASES) {
        const auto it = renamed.find(alias);
        if (it == renamed.end()) continue;
        if (renamed.contains(key)) return std::unexpected(json::duplicate_field(key));
        Json value = std::move(*it);
        renamed.erase(std::string(alias));
        renamed[std::string(key)] = std::move(value);
      }
      return json::detail::read_record(renamed, out, mode);
    }
  }
  return json::detail::read_record(in, out, mode);
}

bool BrushSettings::json_visit(json::Visitor& v, const BrushSettings& brush) {
  FiniteFloats finite(v);
  return finite.begin_object() && json::detail::visit_fields(finite, brush) && finite.end_object();
}

}  // namespace marblewick_paint::brush

MW_JSON_ENTRY_POINTS(marblewick_paint::brush::BrushSettings);
