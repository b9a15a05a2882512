// The four operations between attribute objects and full styles. They all
// go through the style's value-tree form, so an attribute is exactly a key
// of that form and its value is written as that form writes it.

#include "libs/doc/text_styles.hpp"

#include "libs/base/json/entry.hpp"
#include "libs/base/json/free_value_json.hpp"
#include "libs/base/json/texts.hpp"
#include "libs/base/json/walk.hpp"

#include <nlohmann/json.hpp>

#include <set>
#include <utility>

namespace marblewick_doc::text_styles {

namespace json = marblewick_base::json;

namespace {

using Json = nlohmann::json;

constexpr std::string_view link_key = "style_sheet";
constexpr std::string_view arabic_family_key = "arabic_font_family";

// The key as the error names it: in double quotes, with quotes, backslashes
// and control characters escaped (the quoting of the reader's own texts).
std::string quoted(const std::string& key) {
  constexpr std::string_view prefix = "string ";
  return json::describe(Json(key)).substr(prefix.size());
}

// Top-level keys under which the style holds a non-finite number. The
// writer puts null there, which no float reads back from.
template <StyleRecord S>
std::set<std::string, std::less<>> keys_with_non_finite(const S& style) {
  std::set<std::string, std::less<>> keys;
  json::walk_numbers(style, [&](std::string_view path, const json::Number& number) {
    if (!json::is_finite(number)) keys.emplace(path.substr(0, path.find_first_of(".[")));
    return std::optional<std::string>();
  });
  return keys;
}

// Reads the written form `v` back as the kind. `unwritable` are keys whose
// null stands for a non-finite number: each fails as a null float does, in
// the reader's key order, so an optional float (whose null would read as
// "none") cannot lose its value silently.
template <StyleRecord S>
std::expected<S, std::string> read_back(const Json& v,
                                        const std::set<std::string, std::less<>>& unwritable) {
  if (unwritable.empty() || !v.is_object()) return json::read<S>(v);
  const std::string& first = *unwritable.begin();
  // The reader goes through the keys in byte order: those before `first`
  // may fail before it does.
  Json head = Json::object();
  for (auto it = v.begin(); it != v.end() && it.key() < first; ++it) head[it.key()] = it.value();
  if (auto before = json::read<S>(head); !before) return before;
  return std::unexpected(json::invalid_type(json::describe(Json()), "f32"));
}

}  // namespace

template <StyleRecord S>
AttributeObject object(const S& style) {
  Json v = json::to_value(style);
  if (!v.is_object()) return {};
  v.erase(link_key);
  AttributeObject out;
  for (auto it = v.begin(); it != v.end(); ++it) {
    out.emplace_hint(out.end(), it.key(), json::make_free_value(std::move(it.value())));
  }
  return out;
}

template <StyleRecord S>
std::expected<S, std::string> apply_attrs(const S& style, const AttributeObject& attrs) {
  Json v = json::to_value(style);
  auto unwritable = keys_with_non_finite(style);
  if (attrs.empty()) return read_back<S>(v, unwritable);
  if (!v.is_object()) return std::unexpected(std::string("style is not an object"));
  // Every key is placed before any value is read, so an unknown key wins
  // over a wrong value.
  for (const auto& [key, value] : attrs) {
    if (key == link_key) continue;
    if (!v.contains(key) && key != arabic_family_key) {
      return std::unexpected("unknown style attribute " + quoted(key));
    }
    v[key] = json::free_value_json(value);
    if (auto it = unwritable.find(key); it != unwritable.end()) unwritable.erase(it);
  }
  return read_back<S>(v, unwritable);
}

template <StyleRecord S>
AttributeObject diff_attrs(const S& style, const S& base) {
  const AttributeObject a = object(style);
  const AttributeObject b = object(base);
  AttributeObject out;
  for (const auto& [key, value] : a) {
    const auto it = b.find(key);
    if (it == b.end() || !(it->second == value)) out.emplace_hint(out.end(), key, value);
  }
  return out;
}

template <StyleRecord S>
std::expected<void, std::string> validate(const AttributeObject& attrs) {
  auto applied = apply_attrs(S{}, attrs);
  if (!applied) return std::unexpected(std::move(applied.error()));
  return {};
}

template AttributeObject object(const CharStyle&);
template AttributeObject object(const ParagraphStyle&);
template std::expected<CharStyle, std::string> apply_attrs(const CharStyle&, const AttributeObject&);
template std::expected<ParagraphStyle, std::string> apply_attrs(const ParagraphStyle&,
                                                                const AttributeObject&);
template AttributeObject diff_attrs(const CharStyle&, const CharStyle&);
template AttributeObject diff_attrs(const ParagraphStyle&, const ParagraphStyle&);
template std::expected<void, std::string> validate<CharStyle>(const AttributeObject&);
template std::expected<void, std::string> validate<ParagraphStyle>(const AttributeObject&);

}  // namespace marblewick_doc::text_styles
