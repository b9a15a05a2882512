#include "libs/raw/error.hpp"

namespace marblewick_raw::error {

std::string RawError::message() const {
  switch (kind_) {
    case Kind::NotRaw: return "not a camera raw file";
    case Kind::Unsupported: return "unsupported camera raw: " + text_;
    case Kind::Malformed: return "malformed camera raw: " + text_;
    case Kind::ExceedsLimits: return "camera raw exceeds limits: " + text_;
  }
  return {};
}

}  // namespace marblewick_raw::error
