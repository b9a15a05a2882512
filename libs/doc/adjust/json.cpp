// The JSON form of adjustments: the record layer with the options declared
// beside the records, the colour-lookup table's own form, and the kinds'
// type error.

#include "libs/base/json/define.hpp"
#include "libs/doc/adjust.hpp"

#include <array>
#include <string>
#include <utility>

namespace marblewick_doc::adjust {

namespace json = marblewick_base::json;

json::Status LutTable::json_read(const nlohmann::json& in, LutTable& out, json::ReadMode mode) {
  auto values = json::read<std::vector<float>>(in, mode);
  if (!values) return std::unexpected(std::move(values.error()));
  out = LutTable(std::move(*values));
  return {};
}

bool LutTable::json_visit(json::Visitor& v, const LutTable& table) {
  if (!v.begin_array()) return false;
  const std::span<const float> values = table.values();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!v.element(i) || !v.f32(values[i])) return false;
  }
  return v.end_array();
}

std::optional<std::string> first_non_finite(const Adjustment& adjustment) {
  return json::walk_numbers(
      adjustment, [](std::string_view path, const json::Number& n) -> std::optional<std::string> {
        if (json::is_finite(n)) return std::nullopt;
        return std::string(path);
      });
}

namespace {

// The adjustment read by the layer's own variant reader.
struct AdjustmentForm {
  Adjustment value;
  static constexpr bool json_transparent = true;
};

// A kind with fields whose data is neither an object nor an array is refused
// naming the kind ("expected struct variant Adjustment::Threshold"), where
// the layer names only "struct variant"; the variant reader is otherwise the
// layer's.
std::expected<Adjustment, std::string> read_adjustment(const nlohmann::json& in,
                                                       json::ReadMode mode) {
  if (in.is_object() && in.size() == 1) {
    const nlohmann::json& data = in.begin().value();
    if (!data.is_object() && !data.is_array()) {
      std::optional<std::string> refused;
      const std::string& name = in.begin().key();
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)([&] {
          using Kind = std::variant_alternative_t<I, Adjustment>;
          if constexpr (requires { Kind::fields(); }) {
            if (name != Kind::json_variant) return false;
            refused = json::invalid_type(json::describe(data),
                                         "struct variant Adjustment::" + name);
            return true;
          }
          return false;
        }() || ...);
      }(std::make_index_sequence<std::variant_size_v<Adjustment>>{});
      if (refused) return std::unexpected(std::move(*refused));
    }
  }
  auto form = json::read<AdjustmentForm>(in, mode);
  if (!form) return std::unexpected(std::move(form.error()));
  return std::move(form->value);
}

}  // namespace

}  // namespace marblewick_doc::adjust

template <>
std::expected<marblewick_doc::adjust::Adjustment, std::string>
marblewick_base::json::read<marblewick_doc::adjust::Adjustment>(const nlohmann::json& node,
                                                                ReadMode mode) {
  return marblewick_doc::adjust::read_adjustment(node, mode);
}

MW_JSON_ENTRY_POINTS(marblewick_doc::adjust::Adjustment);
