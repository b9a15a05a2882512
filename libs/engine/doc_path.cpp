#include "libs/engine/doc_path.hpp"

#include <fmt/format.h>

namespace marblewick_engine::doc_path {

marblewick_base::ContextSlot<std::optional<std::string>>& slot() {
  static marblewick_base::ContextSlot<std::optional<std::string>> value{std::nullopt};
  return value;
}

DocumentScope scope(std::optional<std::string> path) {
  if (path && path->empty()) path.reset();
  return slot().scoped(std::move(path));
}

std::optional<std::string> current() { return slot().get(); }

EngineError refusal(std::string_view path, std::string_view reason) {
  return EngineError::message(
      fmt::format("{} {} is not opened: {}", "the linked file", path, reason));
}

}  // namespace marblewick_engine::doc_path
