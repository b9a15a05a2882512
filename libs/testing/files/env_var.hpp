#pragma once
// An environment variable set (or unset) for one scope, then put back as it
// was. Tests that point a library at a temporary folder (XDG_CACHE_HOME,
// TMPDIR) or a user name use it.

#include <optional>
#include <string>

namespace marblewick_testing {

class EnvVar {
 public:
  // nullopt unsets the variable.
  EnvVar(const char* name, std::optional<std::string> value);
  ~EnvVar();
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace marblewick_testing
