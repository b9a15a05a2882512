#include "libs/affinity/error.hpp"

namespace marblewick_affinity {

std::string Error::message() const {
  std::string_view prefix;
  switch (kind) {
    case ErrorKind::Damaged: prefix = "damaged AF file: "; break;
    case ErrorKind::Unsupported: prefix = "unsupported AF file: "; break;
    case ErrorKind::Limit: prefix = "AF file exceeds a safety limit: "; break;
  }
  std::string out(prefix);
  out += text;
  return out;
}

}  // namespace marblewick_affinity
