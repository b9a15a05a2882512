#pragma once
// The document path linked files resolve against: per thread, set by
// dispatch, edit steps and jobs for the active document and carried into
// pool tasks and job workers like every context slot.

#include "libs/base/parallel.hpp"
#include "libs/engine/commands/error.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace marblewick_engine::doc_path {

marblewick_base::ContextSlot<std::optional<std::string>>& slot();

// Makes `path` (an empty one counts as none) the thread's current document
// path until the scope ends.
using DocumentScope = marblewick_base::ContextSlot<std::optional<std::string>>::Scope;
[[nodiscard]] DocumentScope scope(std::optional<std::string> path);

// A copy of the thread's current document path.
std::optional<std::string> current();

// "the linked file {path} is not opened: {reason}".
EngineError refusal(std::string_view path, std::string_view reason);

}  // namespace marblewick_engine::doc_path
