#pragma once
// Writing records: as JSON text in field order (compact, or the indented
// manifest layout), or as a value tree whose objects hold their keys in byte
// order. For .cpp files only: it brings in nlohmann. A record's .cpp
// instantiates to_text<Record> / to_value<Record> once.
//
// Text forms: 32-bit floats in their shortest 32-bit form (0.1f is 0.1),
// whole floats keep ".0", very large or small magnitudes use an exponent
// (num_text::json), non-finite floats are null. The value tree widens a
// 32-bit float to the equal 64-bit number (0.1f prints 0.10000000149011612)
// and holds a non-finite one as null.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/visit.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_base::json {

// Streams JSON text into a string. Containers and records can be mixed:
// a writer of a larger document writes its own members through the same
// calls and a record's fields through write_into.
class TextWriter {
 public:
  TextWriter(std::string& out, Layout layout) : out_(out), layout_(layout) {}

  bool begin_object();
  bool key(std::string_view key);
  bool end_object();
  bool begin_array();
  bool element(std::size_t index);
  bool end_array();
  bool null();
  bool boolean(bool value);
  bool string(std::string_view value);
  bool signed_integer(std::int64_t value);
  bool unsigned_integer(std::uint64_t value);
  bool f32(float value);
  bool f64(double value);

 private:
  void next_member();
  bool close(char bracket);

  std::string& out_;
  Layout layout_;
  std::vector<bool> has_member_;  // one entry per open container
};

// Builds a value tree.
class ValueWriter {
 public:
  bool begin_object();
  bool key(std::string_view key);
  bool end_object();
  bool begin_array();
  bool element(std::size_t index);
  bool end_array();
  bool null();
  bool boolean(bool value);
  bool string(std::string_view value);
  bool signed_integer(std::int64_t value);
  bool unsigned_integer(std::uint64_t value);
  bool f32(float value);
  bool f64(double value);

  nlohmann::json take() { return std::move(root_); }

 private:
  nlohmann::json* put(nlohmann::json value);

  nlohmann::json root_;
  std::vector<nlohmann::json*> open_;  // containers being filled
  nlohmann::json* slot_ = nullptr;     // where the next value goes inside an open container
};

template <typename T>
void write_into(TextWriter& writer, const T& value) {
  detail::visit(writer, value);
}

template <typename T>
std::string to_text(const T& value, Layout layout) {
  std::string out;
  TextWriter writer(out, layout);
  write_into(writer, value);
  return out;
}

template <typename T>
nlohmann::json to_value(const T& value) {
  ValueWriter writer;
  detail::visit(writer, value);
  return writer.take();
}

}  // namespace marblewick_base::json
