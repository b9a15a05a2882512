#pragma once
// Unrecoverable scratch failures. Tile code calls fail() where a lease or a
// block creation cannot fail in its contract; the failure unwinds as a
// marblewick_base::Panic to the job or frame boundary that catches panics,
// and its message stays recorded for take_error().

#include <optional>
#include <source_location>
#include <string>

#include "libs/base/panic.hpp"
#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch {

// What fail() raises: a Panic whose message is the error's message, carrying
// the error itself for boundaries that want the kind.
class ScratchFailure : public marblewick_base::Panic {
 public:
  ScratchFailure(Error error, std::source_location where);
  const Error& error() const { return error_; }

 private:
  Error error_;
};

// Records `error` as the latest scratch error and raises ScratchFailure.
[[noreturn]] void fail(Error error, std::source_location where = std::source_location::current());

// The latest recorded error message, or none; clears it, so each message is
// shown once. Every report replaces the previous message.
std::optional<std::string> take_error();

}  // namespace zelvo_scratch
