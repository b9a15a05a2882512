#include "libs/format/lib.hpp"

#include <fmt/format.h>

namespace marblewick_format {

std::string FormatError::message() const {
  switch (kind_) {
    case Corrupt:
      return fmt::format("corrupt .mwick bundle: {}", text_);
    case Unsupported:
      return fmt::format("unsupported .mwick feature: {}", text_);
    case TooNew:
      return fmt::format("bundle written by a newer version (format {}, this build reads up to {})",
                         found_, newest_);
    case LimitExceeded:
      return fmt::format("limit exceeded: {}", text_);
    case NonFinite:
      return fmt::format(
          "`{}` is NaN or infinite, which a .mwick manifest cannot hold; reset that value and "
          "save again",
          text_);
    case Io:
      return fmt::format("I/O: {}", text_);
    case Json:
      return fmt::format("manifest JSON: {}", text_);
  }
  return {};
}

}  // namespace marblewick_format
