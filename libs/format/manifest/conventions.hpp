#pragma once
// How every record of manifest.json is read and written: records are field
// descriptions on the shared JSON record layer, read from a parsed value tree
// (a repeated key keeps its later value, unknown keys are skipped, missing
// keys are resolved in field order) and written as two-space pretty text
// with keys in field order. A reading failure is the format's JSON error
// around the reader's own message.

#include "libs/base/json/entry.hpp"
#include "libs/format/lib.hpp"

#include <expected>
#include <string>
#include <utility>

namespace marblewick_format::manifest {

// A record read from one node of the value tree; its reader's message
// becomes "manifest JSON: {}". The record's .cpp instantiates its entry
// points.
template <typename T>
std::expected<T, FormatError> read_record(const nlohmann::json& node) {
  auto record = marblewick_base::json::read<T>(node);
  if (!record) return std::unexpected(FormatError::json(std::move(record.error())));
  return std::move(*record);
}

// A record's manifest text: pretty, keys in field order, 32-bit floats in
// their shortest form with whole values as "100.0", no final newline.
template <typename T>
std::string pretty(const T& record) {
  return marblewick_base::json::to_text(record, marblewick_base::json::Layout::Pretty);
}

}  // namespace marblewick_format::manifest
