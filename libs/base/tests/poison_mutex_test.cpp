#include "libs/base/poison_mutex.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace marblewick_base {
namespace {

TEST(PoisonMutexTest, AFailureWhileHeldPoisonsLaterHolders) {
  PoisonMutex mutex;
  { PoisonMutex::Guard guard(mutex); EXPECT_FALSE(guard.poisoned()); }
  { PoisonMutex::Guard guard(mutex); EXPECT_FALSE(guard.poisoned()); }
  try {
    PoisonMutex::Guard guard(mutex);
    throw std::runtime_error("update failed");
  } catch (const std::runtime_error&) {
  }
  PoisonMutex::Guard guard(mutex);
  EXPECT_TRUE(guard.poisoned());
}

}  // namespace
}  // namespace marblewick_base
