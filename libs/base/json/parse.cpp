#include "libs/base/json/parse.hpp"

#include "libs/base/json/texts.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <utility>
#include <vector>

namespace marblewick_base::json {
namespace {

using Json = nlohmann::json;

// Builds the tree from nlohmann's SAX events, so that a repeated key is
// still visible when it is met (the DOM parser silently keeps the later one).
class TreeBuilder {
 public:
  explicit TreeBuilder(bool refuse_duplicates) : refuse_duplicates_(refuse_duplicates) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return put(Json(v)); }
  bool string(Json::string_t& v) { return put(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) {
    Json* node = place(Json::object());
    stack_.push_back(node);
    return true;
  }
  bool key(Json::string_t& k) {
    auto& object = stack_.back()->get_ref<Json::object_t&>();
    auto [it, inserted] = object.try_emplace(k);
    if (!inserted) {
      if (refuse_duplicates_) {
        error_ = duplicate_field(k);
        return false;
      }
      it->second = Json();  // the later value replaces the earlier one
    }
    slot_ = &it->second;
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    Json* node = place(Json::array());
    stack_.push_back(node);
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = without_exception_id(e.what());
    return false;
  }

  Json take_root() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  bool put(Json value) {
    place(std::move(value));
    return true;
  }

  Json* place(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json* top = stack_.back();
    if (top->is_array()) {
      auto& array = top->get_ref<Json::array_t&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  // "[json.exception.parse_error.101] parse error at ..." -> "parse error at ...".
  static std::string without_exception_id(std::string_view what) {
    if (what.starts_with("[json.exception.")) {
      const auto end = what.find("] ");
      if (end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::string(what);
  }

  bool refuse_duplicates_;
  Json root_;
  std::vector<Json*> stack_;
  Json* slot_ = nullptr;
  std::string error_;
};

std::string limit_message(LimitPassed limit, const Limits& limits) {
  if (limit == LimitPassed::Depth) return fmt::format("JSON nested deeper than {} levels", limits.depth);
  return fmt::format("JSON holds more than {} values", limits.values);
}

std::expected<Json, ParseError> parse_with(std::string_view text, const Limits& limits,
                                           bool refuse_duplicates) {
  if (const auto limit = check_structure(text, limits)) {
    return std::unexpected(ParseError{limit, limit_message(*limit, limits)});
  }
  TreeBuilder builder(refuse_duplicates);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder);
  if (!ok) {
    return std::unexpected(ParseError{
        std::nullopt, builder.error().empty() ? std::string("invalid JSON") : builder.error()});
  }
  return builder.take_root();
}

std::expected<Json, std::string> with_message(std::expected<Json, ParseError> tree) {
  if (!tree) return std::unexpected(std::move(tree.error().message));
  return std::move(*tree);
}

}  // namespace

std::optional<LimitPassed> check_structure(std::string_view text, const Limits& limits) {
  std::size_t depth = 0;
  std::size_t values = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > limits.depth) return LimitPassed::Depth;
        if (++values > limits.values) return LimitPassed::Values;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      case ',':
        if (++values > limits.values) return LimitPassed::Values;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::expected<nlohmann::json, ParseError> parse(std::string_view text, const Limits& limits) {
  return parse_with(text, limits, false);
}

std::expected<nlohmann::json, std::string> parse(std::string_view text) {
  return with_message(parse_with(text, kDefaultLimits, false));
}

std::expected<nlohmann::json, std::string> parse_refusing_duplicates(std::string_view text) {
  return with_message(parse_with(text, kDefaultLimits, true));
}

std::expected<nlohmann::json, ParseError> parse_refusing_duplicates(std::string_view text,
                                                                    const Limits& limits) {
  return parse_with(text, limits, true);
}

}  // namespace marblewick_base::json
