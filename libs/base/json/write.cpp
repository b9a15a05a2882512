#include "libs/base/json/write.hpp"

#include "libs/base/json/texts.hpp"
#include "libs/base/num_text.hpp"

#include <cmath>

namespace marblewick_base::json {

// ---- TextWriter ----

void TextWriter::next_member() {
  if (has_member_.empty()) return;  // the root value
  if (has_member_.back()) out_.push_back(',');
  has_member_.back() = true;
  if (layout_ == Layout::Pretty) {
    out_.push_back('\n');
    out_.append(2 * has_member_.size(), ' ');
  }
}

bool TextWriter::close(char bracket) {
  const bool had_member = has_member_.back();
  has_member_.pop_back();
  if (had_member && layout_ == Layout::Pretty) {
    out_.push_back('\n');
    out_.append(2 * has_member_.size(), ' ');
  }
  out_.push_back(bracket);
  return true;
}

bool TextWriter::begin_object() {
  out_.push_back('{');
  has_member_.push_back(false);
  return true;
}

bool TextWriter::key(std::string_view key) {
  next_member();
  out_.push_back('"');
  append_json_string_body(out_, key);
  out_ += layout_ == Layout::Pretty ? "\": " : "\":";
  return true;
}

bool TextWriter::end_object() { return close('}'); }

bool TextWriter::begin_array() {
  out_.push_back('[');
  has_member_.push_back(false);
  return true;
}

bool TextWriter::element(std::size_t) {
  next_member();
  return true;
}

bool TextWriter::end_array() { return close(']'); }

bool TextWriter::null() {
  out_ += "null";
  return true;
}

bool TextWriter::boolean(bool value) {
  out_ += value ? "true" : "false";
  return true;
}

bool TextWriter::string(std::string_view value) {
  out_.push_back('"');
  append_json_string_body(out_, value);
  out_.push_back('"');
  return true;
}

bool TextWriter::signed_integer(std::int64_t value) {
  out_ += std::to_string(value);
  return true;
}

bool TextWriter::unsigned_integer(std::uint64_t value) {
  out_ += std::to_string(value);
  return true;
}

bool TextWriter::f32(float value) {
  out_ += num_text::json(value);
  return true;
}

bool TextWriter::f64(double value) {
  out_ += num_text::json(value);
  return true;
}

// ---- ValueWriter ----

nlohmann::json* ValueWriter::put(nlohmann::json value) {
  if (open_.empty()) {
    root_ = std::move(value);
    return &root_;
  }
  *slot_ = std::move(value);
  return slot_;
}

bool ValueWriter::begin_object() {
  open_.push_back(put(nlohmann::json::object()));
  return true;
}

bool ValueWriter::key(std::string_view key) {
  // A value tree holds UTF-8 only (printing it would fail otherwise).
  slot_ = &(*open_.back())[is_utf8(key) ? std::string(key) : to_valid_utf8(key)];
  return true;
}

bool ValueWriter::end_object() {
  open_.pop_back();
  return true;
}

bool ValueWriter::begin_array() {
  open_.push_back(put(nlohmann::json::array()));
  return true;
}

bool ValueWriter::element(std::size_t) {
  auto& array = open_.back()->get_ref<nlohmann::json::array_t&>();
  array.emplace_back();
  slot_ = &array.back();
  return true;
}

bool ValueWriter::end_array() {
  open_.pop_back();
  return true;
}

bool ValueWriter::null() {
  put(nullptr);
  return true;
}

bool ValueWriter::boolean(bool value) {
  put(value);
  return true;
}

bool ValueWriter::string(std::string_view value) {
  put(is_utf8(value) ? std::string(value) : to_valid_utf8(value));
  return true;
}

bool ValueWriter::signed_integer(std::int64_t value) {
  put(value);
  return true;
}

bool ValueWriter::unsigned_integer(std::uint64_t value) {
  put(value);
  return true;
}

bool ValueWriter::f32(float value) {
  return f64(static_cast<double>(value));
}

bool ValueWriter::f64(double value) {
  if (std::isfinite(value)) {
    put(value);
  } else {
    put(nullptr);
  }
  return true;
}

}  // namespace marblewick_base::json
