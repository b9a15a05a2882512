#include "zelvo/zelvo-scratch/src/probe/temporary_name.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include "zelvo/zelvo-scratch/src/files/folders.hpp"

namespace zelvo_scratch::probe {

std::string temporary_name(std::string_view prefix) {
  return fmt::format("{}-{}-{}.part", prefix, ::getpid(), files::next_nonce_raw());
}

}  // namespace zelvo_scratch::probe
