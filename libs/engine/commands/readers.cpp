#include "libs/engine/commands/readers.hpp"

#include "libs/base/num_cast.hpp"
#include "libs/base/utf8.hpp"
#include "libs/engine/session.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>

namespace marblewick_engine::commands {

namespace {

using nlohmann::json;

const json* member(const json& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

std::string lowered(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// Whether a code point is shown as itself inside a quoted name: controls,
// formats, unassigned and private-use points and separators other than the
// space are escaped.
bool printable(char32_t c) {
  if (c == U' ') return true;
  const std::int32_t category = u_charType(static_cast<UChar32>(c));
  switch (category) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

std::string quoted_name(std::string_view name) {
  // Cut to 64 characters before quoting, so the ellipsis is inside.
  std::string shown;
  std::size_t pos = 0;
  std::size_t count = 0;
  while (pos < name.size() && count < 64) {
    marblewick_base::append_utf8(shown, marblewick_base::next_code_point_lossy(name, pos));
    ++count;
  }
  if (pos < name.size()) shown += "\u2026";

  std::string out = "\"";
  pos = 0;
  while (pos < shown.size()) {
    const char32_t c = marblewick_base::next_code_point_lossy(shown, pos);
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (printable(c)) {
          marblewick_base::append_utf8(out, c);
        } else {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        }
    }
  }
  out += '"';
  return out;
}

// A JSON number as a signed 64-bit integer: integers as they are (huge
// unsigned ones saturate), floats rounded half away from zero and
// saturated; none for what is not a number.
std::optional<std::int64_t> as_i64(const json& v) {
  if (v.is_number_unsigned()) {
    const std::uint64_t u = v.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return marblewick_base::saturating_round<std::int64_t>(d);
  }
  return std::nullopt;
}

bool finite_f32(double d) { return std::isfinite(static_cast<float>(d)); }

std::expected<void, EngineError> check(std::string_view id, const json& value, int depth) {
  if (depth > 64) return std::unexpected(bad(id, "parameters nested deeper than 64 levels"));
  if (value.is_number()) {
    if (!finite_f32(value.get<double>())) {
      return std::unexpected(bad(id, "`number` must fit a finite 32-bit number"));
    }
  } else if (value.is_array() || value.is_object()) {
    // Objects iterate in ascending key order.
    for (const json& item : value) {
      if (auto r = check(id, item, depth + 1); !r) return r;
    }
  }
  return {};
}

}  // namespace

std::optional<std::uint64_t> non_negative(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

EngineError bad(std::string_view id, std::string_view message) {
  return EngineError::invalid_params(std::string(id), std::string(message));
}

std::expected<std::optional<marblewick_doc::LayerId>, EngineError> explicit_layer(
    const Session& session, const json& params) {
  const json* v = member(params, "layer");
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (const auto n = non_negative(*v)) return marblewick_doc::LayerId{*n};
  if (v->is_number()) {
    return std::unexpected(
        EngineError::message(fmt::format("layer id {} is not a non-negative integer", v->dump())));
  }
  if (!v->is_string()) {
    return std::unexpected(
        EngineError::message(fmt::format("`layer` must be an id or a name, not {}", v->dump())));
  }
  const DocState* active = session.active_doc();
  if (active == nullptr) return std::unexpected(EngineError::no_document());
  const std::string& name = v->get_ref<const std::string&>();
  const std::vector<marblewick_doc::WalkEntry> walk = active->doc->walk();
  for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
    if (it->layer->name == name) return it->layer->id;
  }
  const std::string wanted = lowered(name);
  for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
    if (lowered(it->layer->name) == wanted) return it->layer->id;
  }
  return std::unexpected(EngineError::message(
      fmt::format("no layer named \"{}\"; {}", name, layer_listing(*active->doc))));
}

std::expected<marblewick_doc::LayerId, EngineError> layer_param(const Session& session,
                                                                const json& params) {
  auto given = explicit_layer(session, params);
  if (!given) return std::unexpected(std::move(given.error()));
  if (*given) return **given;
  const DocState* active = session.active_doc();
  if (active != nullptr && active->active_layer) return *active->active_layer;
  return std::unexpected(EngineError::message("no active layer"));
}

std::string layer_listing(const marblewick_doc::Document& doc) {
  const std::vector<marblewick_doc::WalkEntry> walk = doc.walk();
  if (walk.empty()) return "the document has no layers";
  constexpr std::size_t SHOWN = 20;
  std::string items;
  std::size_t n = 0;
  for (auto it = walk.rbegin(); it != walk.rend() && n < SHOWN; ++it, ++n) {
    if (n > 0) items += ", ";
    items += fmt::format("{} {}", it->layer->id.value, quoted_name(it->layer->name));
  }
  if (walk.size() > SHOWN) {
    items += fmt::format(", \u2026 {} more (see `document.inspect`)", walk.size() - SHOWN);
  }
  return fmt::format("the document's layers are {} (a `layer` param takes an id or a name)", items);
}

std::expected<Color4, EngineError> color_param(std::string_view id, const json& params,
                                               std::string_view key, Color4 fallback) {
  const json* v = member(params, key);
  if (v == nullptr) return fallback;
  if (v->is_string()) return parse_hex(v->get_ref<const std::string&>()).value_or(fallback);
  if (!v->is_array() || v->size() < 3) return fallback;
  Color4 out{0, 0, 0, 1};
  const std::size_t n = std::min<std::size_t>(v->size(), 4);
  for (std::size_t i = 0; i < n; ++i) {
    const json& item = (*v)[i];
    out[i] = static_cast<float>(item.is_number() ? item.get<double>() : 0.0);
  }
  for (float c : out) {
    if (!std::isfinite(c)) {
      return std::unexpected(bad(id, fmt::format("`{}` must fit a finite 32-bit number", key)));
    }
  }
  return out;
}

std::optional<Color4> parse_hex(std::string_view text) {
  while (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Color4 out{0, 0, 0, 1};
  for (std::size_t i = 0; i * 2 < text.size(); ++i) {
    const char hi = text[2 * i];
    const char lo = text[2 * i + 1];
    int value;
    if (hi == '+') {
      value = digit(lo);  // "+f" reads as the digit alone
    } else {
      const int h = digit(hi);
      const int l = digit(lo);
      value = h < 0 || l < 0 ? -1 : h * 16 + l;
    }
    if (value < 0) return std::nullopt;
    out[i] = static_cast<float>(value) / 255.0f;
  }
  return out;
}

std::optional<std::int64_t> int_(const json& params) {
  const json* v = member(params, "margin");
  return v == nullptr ? std::nullopt : as_i64(*v);
}

std::expected<std::optional<std::int32_t>, EngineError> int_i32(std::string_view id,
                                                                const json& params,
                                                                std::string_view key) {
  const json* v = member(params, key);
  if (v == nullptr) return std::nullopt;
  const std::optional<std::int64_t> n = as_i64(*v);
  if (!n) return std::nullopt;
  if (*n < std::numeric_limits<std::int32_t>::min() ||
      *n > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(
        bad(id, fmt::format("`{}` = {} is outside the 32-bit coordinate range", key, *n)));
  }
  return static_cast<std::int32_t>(*n);
}

std::expected<std::uint32_t, EngineError> u32_id(std::string_view id, std::string_view key,
                                                 const json& value) {
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint32_t>::max();
  if (const auto n = non_negative(value); n && *n <= MAX) return static_cast<std::uint32_t>(*n);
  return std::unexpected(
      bad(id, fmt::format("`{}` = {} is not a valid id (0..={})", key, value.dump(), MAX)));
}

bool layer_panel_option(const json& settings, std::string_view option) {
  const json* panel = member(settings, "ui.layersPanelOptions");
  if (panel == nullptr || !panel->is_object()) return true;
  const json* value = member(*panel, option);
  return value == nullptr || !value->is_boolean() || value->get<bool>();
}

std::expected<void, EngineError> check_f32_values(std::string_view id, const json& value) {
  return check(id, value, 0);
}

}  // namespace marblewick_engine::commands
