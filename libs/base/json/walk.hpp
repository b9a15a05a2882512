#pragma once
// Visits every number of a record, in written order, with its key path:
// a field appends ".key", an element "[i]", a variant written as a one-key
// object appends its name like a field, a present optional adds nothing (an
// absent one is not visited), a map entry appends "." and the key as a JSON
// string body ("?" when the key is not UTF-8). The reported path has its
// leading dots removed: "document.layers[2].opacity".
//
// visit(path, number) returns nothing to go on or a text that ends the walk;
// walk_numbers returns that text. The finite-number check builds on it.
// For .cpp files only.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/texts.hpp"
#include "libs/base/json/visit.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marblewick_base::json {


namespace detail {

class NumberWalker {
 public:
  explicit NumberWalker(NumberVisit visit) : visit_(visit) {}

  bool begin_object() { return open(); }
  bool key(std::string_view key) {
    path_.resize(bases_.back());
    path_.push_back('.');
    if (is_utf8(key)) {
      append_json_string_body(path_, key);
    } else {
      path_.push_back('?');
    }
    return true;
  }
  bool end_object() { return close(); }
  bool begin_array() { return open(); }
  bool element(std::size_t index) {
    path_.resize(bases_.back());
    path_.push_back('[');
    path_ += std::to_string(index);
    path_.push_back(']');
    return true;
  }
  bool end_array() { return close(); }
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool string(std::string_view) { return true; }
  bool signed_integer(std::int64_t v) { return report(Number(v)); }
  bool unsigned_integer(std::uint64_t v) { return report(Number(v)); }
  bool f32(float v) { return report(Number(v)); }
  bool f64(double v) { return report(Number(v)); }

  std::optional<std::string> take_result() { return std::move(result_); }

 private:
  bool open() {
    bases_.push_back(path_.size());
    return true;
  }
  bool close() {
    path_.resize(bases_.back());
    bases_.pop_back();
    return true;
  }
  bool report(const Number& n) {
    std::string_view path = path_;
    while (path.starts_with('.')) path.remove_prefix(1);
    std::optional<std::string> r = visit_(path, n);
    if (!r) return true;
    result_ = std::move(r);
    return false;
  }

  NumberVisit visit_;
  std::string path_;
  std::vector<std::size_t> bases_;
  std::optional<std::string> result_;
};

}  // namespace detail

template <typename T>
std::optional<std::string> walk_numbers(const T& value, NumberVisit visit) {
  detail::NumberWalker walker(visit);
  detail::visit(walker, value);
  return walker.take_result();
}

// The walk of a free JSON value: fractions (held as 64-bit floats) and
// integers are handed over, the rest passes; objects go in key order.
inline std::optional<std::string> walk_json_numbers(const nlohmann::json& value,
                                                    NumberVisit visit) {
  detail::NumberWalker walker(visit);
  detail::visit_json(walker, value);
  return walker.take_result();
}

}  // namespace marblewick_base::json
