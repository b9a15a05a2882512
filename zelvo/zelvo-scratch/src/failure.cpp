#include "zelvo/zelvo-scratch/src/failure.hpp"

#include "zelvo/zelvo-scratch/src/manager.hpp"

namespace zelvo_scratch {

ScratchFailure::ScratchFailure(Error error, std::source_location where)
    : marblewick_base::Panic(error.message(), where), error_(std::move(error)) {}

void fail(Error error, std::source_location where) {
  Manager::global()->report(error);
  throw ScratchFailure(std::move(error), where);
}

std::optional<std::string> take_error() { return Manager::global()->take_error(); }

}  // namespace zelvo_scratch
