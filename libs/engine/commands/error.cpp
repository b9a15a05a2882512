#include "libs/engine/commands/error.hpp"

#include <fmt/format.h>

namespace marblewick_engine {

std::string EngineError::text() const {
  switch (kind_) {
    case UnknownCommand:
      return fmt::format("unknown command `{}`", command_);
    case Unavailable:
      return fmt::format("command `{}` is not available right now: {}", command_, detail_);
    case InvalidParams:
      return fmt::format("invalid parameters for `{}`: {}", command_, detail_);
    case NoDocument:
      return "no active document";
    case NoSuchLayer:
      return fmt::format("no such layer LayerId({})", layer_);
    case NoSuchLayerExplained:
      return fmt::format("no such layer {}; {}", layer_, detail_);
    case Message:
      return detail_;
    case Cancelled:
      return "cancelled";
  }
  return detail_;
}

}  // namespace marblewick_engine
