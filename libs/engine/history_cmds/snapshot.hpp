#pragma once
// A History panel snapshot: a named document version the user keeps
// beside the undo states.

#include "libs/doc/document.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace marblewick_engine::history_cmds {

struct Snapshot {
  std::uint64_t id = 0;
  std::string name;
  std::shared_ptr<const marblewick_doc::Document> doc;
};

}  // namespace marblewick_engine::history_cmds
