#include "libs/doc/guides.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"

#include <algorithm>
#include <type_traits>

namespace marblewick_doc {

namespace {

// Numeric equality on purpose: -0.0 matches 0.0 and NaN matches nothing.
bool same_guide(const GuideColor& entry, bool vertical, double position) {
  return entry.vertical == vertical && entry.position == position;
}

}  // namespace

std::optional<GuideRgb> Guides::color(bool vertical, double position) const {
  for (const GuideColor& entry : colors) {
    if (same_guide(entry, vertical, position)) return entry.rgb;
  }
  return std::nullopt;
}

void Guides::set_color(bool vertical, std::optional<GuideRgb> color, double position) {
  std::erase_if(colors, [&](const GuideColor& entry) { return same_guide(entry, vertical, position); });
  if (color) colors.push_back({vertical, position, *color});
}

void Guides::prune_colors() {
  if (colors.empty()) return;
  std::erase_if(colors, [&](const GuideColor& entry) {
    const std::vector<double>& guides = entry.vertical ? vertical : horizontal;
    return std::ranges::none_of(guides, [&](double p) { return p == entry.position; });
  });
}

// ---- JSON entry points ----

namespace json = marblewick_base::json;

static_assert(std::is_same_v<GuidesNumber, json::Number>);

template <GuidesJsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node) {
  return json::read<T>(node);
}

template <GuidesJsonForm T>
nlohmann::json serialize(const T& value) {
  return json::to_value(value);
}

template <GuidesJsonForm T>
void serialize(json::TextWriter& writer, const T& value) {
  json::write_into(writer, value);
}

template <GuidesJsonForm T>
std::string to_text(const T& value, json::Layout layout) {
  return json::to_text(value, layout);
}

template <GuidesJsonForm T>
std::optional<std::string> walk_numbers(const T& value, GuidesNumberVisit visit) {
  return json::walk_numbers(
      value, [&](std::string_view path, const GuidesNumber& number) { return visit(path, number); });
}

#define MW_GUIDES_JSON_ENTRY_POINTS(T)                                          \
  template std::expected<T, std::string> deserialize<T>(const nlohmann::json&); \
  template nlohmann::json serialize<T>(const T&);                               \
  template void serialize<T>(json::TextWriter&, const T&);                      \
  template std::string to_text<T>(const T&, json::Layout);                      \
  template std::optional<std::string> walk_numbers<T>(const T&, GuidesNumberVisit)

MW_GUIDES_JSON_ENTRY_POINTS(Guides);
MW_GUIDES_JSON_ENTRY_POINTS(GuideColor);

#undef MW_GUIDES_JSON_ENTRY_POINTS

}  // namespace marblewick_doc
