#include "libs/doc/blend_if.hpp"

#include <algorithm>
#include <span>
#include <type_traits>

#include "libs/base/json/read.hpp"
#include "libs/base/json/texts.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"
#include "libs/base/panic.hpp"

namespace marblewick_doc::blend_if {

namespace {

bool is_neutral(const BlendIfEntry& entry) {
  return entry[0] == BlendRange{} && entry[1] == BlendRange{};
}

}  // namespace

bool BlendIf::is_default() const { return std::ranges::all_of(ranges, is_neutral); }

void BlendIf::set(std::size_t channel, const BlendIfEntry& entry) {
  // channel + 1 must not wrap; no real list comes near this size anyway.
  if (channel >= ranges.max_size()) {
    MW_PANIC("blend-if channel index out of range; pass a channel of the document");
  }
  if (channel >= ranges.size()) ranges.resize(channel + 1);  // BlendIfEntry{} is neutral
  ranges[channel] = entry;
  while (!ranges.empty() && is_neutral(ranges.back())) ranges.pop_back();
}

// ---- JSON entry points ----

namespace json = marblewick_base::json;
using Json = nlohmann::json;

static_assert(std::is_same_v<Number, json::Number>);

namespace {

json::Status fail(std::string text) { return std::unexpected(std::move(text)); }

// One entry of "ranges": an array of exactly two ranges. The shared reader
// names a short fixed-size array as an invalid length; this record's form
// reports it as "fewer elements in array" instead, so the entry is read here.
json::Status read_entry(const Json& in, BlendIfEntry& out) {
  if (!in.is_array()) return fail(json::invalid_type(json::describe(in), "an array of length 2"));
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < out.size() && i < n; ++i) {
    auto range = json::read<BlendRange>(in[i]);
    if (!range) return fail(std::move(range.error()));
    out[i] = *range;
  }
  if (n < out.size()) return fail("fewer elements in array");
  if (n > out.size()) return fail(json::invalid_length(n, "fewer elements in array"));
  return {};
}

json::Status read_ranges(const Json& in, std::vector<BlendIfEntry>& out) {
  if (!in.is_array()) return fail(json::invalid_type(json::describe(in), "a sequence"));
  std::vector<BlendIfEntry> entries;
  entries.reserve(in.size());
  for (const Json& element : in) {
    BlendIfEntry entry;
    if (auto status = read_entry(element, entry); !status) return status;
    entries.push_back(entry);
  }
  out = std::move(entries);
  return {};
}

std::expected<BlendIf, std::string> read_blend_if(const Json& in) {
  BlendIf out;
  json::Status status;
  if (in.is_object()) {
    const auto it = in.find("ranges");
    if (it == in.end()) return std::unexpected(json::missing_field("ranges"));
    status = read_ranges(*it, out.ranges);
  } else if (in.is_array()) {
    if (in.empty()) {
      return std::unexpected(json::invalid_length(0, json::with_elements("struct BlendIf", 1)));
    }
    status = read_ranges(in[0], out.ranges);
    if (status && in.size() > 1) {
      return std::unexpected(json::invalid_length(in.size(), "fewer elements in array"));
    }
  } else {
    return std::unexpected(json::invalid_type(json::describe(in), "struct BlendIf"));
  }
  if (!status) return std::unexpected(std::move(status.error()));
  return out;
}

}  // namespace

template <JsonForm T>
std::expected<T, std::string> deserialize(const Json& node) {
  if constexpr (std::is_same_v<T, BlendIf>) {
    return read_blend_if(node);
  } else {
    return json::read<T>(node);
  }
}

template <JsonForm T>
Json serialize(const T& value) {
  return json::to_value(value);
}

template <JsonForm T>
void serialize(json::TextWriter& writer, const T& value) {
  json::write_into(writer, value);
}

template <JsonForm T>
std::string to_text(const T& value, json::Layout layout) {
  return json::to_text(value, layout);
}

template <JsonForm T>
std::optional<std::string> walk_numbers(const T& value, NumberVisit visit) {
  return json::walk_numbers(
      value, [&](std::string_view path, const Number& number) { return visit(path, number); });
}

#define MW_BLEND_IF_JSON_ENTRY_POINTS(T)                                        \
  template std::expected<T, std::string> deserialize<T>(const nlohmann::json&); \
  template nlohmann::json serialize<T>(const T&);                               \
  template void serialize<T>(json::TextWriter&, const T&);                      \
  template std::string to_text<T>(const T&, json::Layout);                      \
  template std::optional<std::string> walk_numbers<T>(const T&, NumberVisit)

MW_BLEND_IF_JSON_ENTRY_POINTS(BlendIf);
MW_BLEND_IF_JSON_ENTRY_POINTS(BlendRange);

}  // namespace marblewick_doc::blend_if
