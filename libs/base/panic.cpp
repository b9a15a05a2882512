#include "libs/base/panic.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace marblewick_base {
namespace {

void default_hook(const Panic& p) {
  std::fprintf(stderr, "panic at %s: %s\n", p.location().c_str(), p.message().c_str());
}

struct HookSlot {
  std::mutex mutex;
  PanicHook hook = default_hook;
};

HookSlot& slot() {
  static HookSlot s;
  return s;
}

}  // namespace

Panic::Panic(std::string message, std::source_location where)
    : message_(std::move(message)), where_(where) {}

std::string Panic::location() const {
  return std::string(where_.file_name()) + ":" + std::to_string(where_.line());
}

PanicHook set_panic_hook(PanicHook hook) {
  auto& s = slot();
  std::lock_guard lock(s.mutex);
  PanicHook previous = std::exchange(s.hook, hook ? std::move(hook) : PanicHook(default_hook));
  return previous;
}

void report_panic(const Panic& panic) {
  PanicHook hook;
  {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    hook = s.hook;
  }
  hook(panic);
}

void panic(const char* message, std::source_location where) { throw Panic(message, where); }

}  // namespace marblewick_base
