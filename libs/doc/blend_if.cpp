#include "libs/doc/blend_if.hpp"

#include <algorithm>

#include "libs/base/json/define.hpp"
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

namespace {

namespace json = marblewick_base::json;
using Json = nlohmann::json;

json::Status fail(std::string text) { return std::unexpected(std::move(text)); }

// One entry of "ranges": an array of exactly two ranges. The shared reader
// names a short fixed-size array as an invalid length; this record's form
// reports it as "fewer elements in array" instead. Its ranges are read by the
// layer, in the caller's mode.
json::Status read_entry(const Json& in, BlendIfEntry& out, json::ReadMode mode) {
  if (!in.is_array()) return fail(json::invalid_type(json::describe(in), "an array of length 2"));
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < out.size() && i < n; ++i) {
    auto range = json::read<BlendRange>(in[i], mode);
    if (!range) return fail(std::move(range.error()));
    out[i] = *range;
  }
  if (n < out.size()) return fail("fewer elements in array");
  if (n > out.size()) return fail(json::invalid_length(n, "fewer elements in array"));
  return {};
}

json::Status read_ranges(const Json& in, std::vector<BlendIfEntry>& out, json::ReadMode mode) {
  if (!in.is_array()) return fail(json::invalid_type(json::describe(in), "a sequence"));
  std::vector<BlendIfEntry> entries;
  entries.reserve(in.size());
  for (const Json& element : in) {
    BlendIfEntry entry;
    if (auto status = read_entry(element, entry, mode); !status) return status;
    entries.push_back(entry);
  }
  out = std::move(entries);
  return {};
}

}  // namespace

json::Status BlendIf::json_read(const Json& in, BlendIf& out, json::ReadMode mode) {
  BlendIf fresh;
  json::Status status;
  if (in.is_object()) {
    const auto it = in.find("ranges");
    if (it == in.end()) return fail(json::missing_field("ranges"));
    status = read_ranges(*it, fresh.ranges, mode);
  } else if (in.is_array()) {
    if (in.empty()) return fail(json::invalid_length(0, json::with_elements("struct BlendIf", 1)));
    status = read_ranges(in[0], fresh.ranges, mode);
    if (status && in.size() > 1) {
      return fail(json::invalid_length(in.size(), "fewer elements in array"));
    }
  } else {
    return fail(json::invalid_type(json::describe(in), "struct BlendIf"));
  }
  if (!status) return status;
  out = std::move(fresh);
  return {};
}

}  // namespace marblewick_doc::blend_if

MW_JSON_ENTRY_POINTS(marblewick_doc::blend_if::BlendIf);
MW_JSON_ENTRY_POINTS(marblewick_doc::blend_if::BlendRange);
