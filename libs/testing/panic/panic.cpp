#include "libs/testing/panic/panic.hpp"

namespace marblewick_testing {

std::optional<marblewick_base::Panic> caught_panic(const std::function<void()>& f) {
  try {
    f();
  } catch (const marblewick_base::Panic& p) {
    return p;
  }
  return std::nullopt;
}

std::optional<std::string> panic_message(const std::function<void()>& f) {
  std::optional<marblewick_base::Panic> p = caught_panic(f);
  if (!p) return std::nullopt;
  return p->message();
}

}  // namespace marblewick_testing
