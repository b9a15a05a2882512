#include "zelvo/zelvo-scratch/src/error.hpp"

#include <fmt/format.h>

namespace zelvo_scratch {

Error Error::io(std::string text) { return Error(Kind::Io, std::move(text), 0); }

Error Error::full() { return Error(Kind::Full, {}, 0); }

Error Error::damaged(std::string reason) { return Error(Kind::Damaged, std::move(reason), 0); }

Error Error::out_of_memory(std::uint64_t bytes) { return Error(Kind::OutOfMemory, {}, bytes); }

Error Error::unavailable(std::string text) {
  return Error(Kind::Unavailable, std::move(text), 0);
}

Error Error::from_system(std::error_code code) { return io(code.message()); }

Error Error::from_errno(int error_number) {
  return from_system(std::error_code(error_number, std::system_category()));
}

std::string Error::message() const {
  switch (kind_) {
    case Kind::Io:
      return fmt::format("Scratch disk I/O failed: {}", text_);
    case Kind::Full:
      return "Scratch space is full. Free scratch space, choose another disk, or reduce history "
             "steps.";
    case Kind::Damaged:
      return fmt::format(
          "Scratch block is damaged: {}. The operation was stopped to protect the document.",
          text_);
    case Kind::OutOfMemory:
      return fmt::format("Cannot page in {} bytes. Free memory or choose another scratch disk.",
                         bytes_);
    case Kind::Unavailable:
      return fmt::format(
          "Scratch disk is unavailable: {}. Reconnect the disk or choose another disk.", text_);
  }
  return {};
}

}  // namespace zelvo_scratch
