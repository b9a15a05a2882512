#pragma once
// Broken contracts. MW_PANIC("fixed message") throws marblewick_base::Panic,
// which only job runners, the pool's callers and the frame loop catch: they
// hand it to report_panic, which calls the installed hook (a crash report).
// Nothing else catches a Panic; recoverable failures are error values.

#include <exception>
#include <functional>
#include <source_location>
#include <string>

namespace marblewick_base {

class Panic : public std::exception {
 public:
  Panic(std::string message, std::source_location where);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  // "file:line" of the MW_PANIC that raised it.
  std::string location() const;

 private:
  std::string message_;
  std::source_location where_;
};

// The crash-report writer. The default writes one line to standard error;
// logging replaces it once it exists.
using PanicHook = std::function<void(const Panic&)>;

// Installs `hook` (an empty function restores the default) and returns the
// previous one. Not meant to race with report_panic: set it at start-up.
PanicHook set_panic_hook(PanicHook hook);

// Called by whoever catches a Panic at a job or frame boundary.
void report_panic(const Panic& panic);

[[noreturn]] void panic(const char* message,
                        std::source_location where = std::source_location::current());

}  // namespace marblewick_base

#define MW_PANIC(message) ::marblewick_base::panic(message)
