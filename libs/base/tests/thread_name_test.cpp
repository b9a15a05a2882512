#include "libs/base/thread_name.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <stop_token>
#include <thread>

namespace marblewick_base {
namespace {

TEST(ThreadNameTest, CutToFifteenBytes) {
  EXPECT_EQ(os_thread_name("zelvo-scratch-config"), "zelvo-scratch-c");
  EXPECT_EQ(os_thread_name("zelvo-memory-readout"), "zelvo-memory-re");
  EXPECT_EQ(os_thread_name("zelvo-scratch"), "zelvo-scratch");
  EXPECT_EQ(os_thread_name(""), "");
}

TEST(ThreadNameTest, TheSystemSeesTheCutName) {
  // The thread lives until it is asked to stop, so it is named while running.
  std::jthread thread([](std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::yield();
  });
  set_thread_name(thread, "autosave-0123456789abcdef");
  char name[16] = {};
  ASSERT_EQ(::pthread_getname_np(thread.native_handle(), name, sizeof name), 0);
  EXPECT_STREQ(name, "autosave-012345");
}

}  // namespace
}  // namespace marblewick_base
