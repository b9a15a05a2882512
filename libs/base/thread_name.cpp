#include "libs/base/thread_name.hpp"

#include <string>

#include <pthread.h>

namespace marblewick_base {

std::string_view os_thread_name(std::string_view name) { return name.substr(0, kOsThreadNameBytes); }

void set_thread_name(std::jthread& thread, std::string_view name) {
  const std::string cut(os_thread_name(name));
  ::pthread_setname_np(thread.native_handle(), cut.c_str());
}

}  // namespace marblewick_base
