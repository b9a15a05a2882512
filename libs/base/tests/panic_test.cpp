#include "libs/base/panic.hpp"

#include <gtest/gtest.h>

#include <string>

namespace marblewick_base {
namespace {

TEST(Panic, ThrowsWithFixedMessageAndLocation) {
  try {
    MW_PANIC("index out of range; check the caller's bounds");
    FAIL() << "MW_PANIC returned";
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "index out of range; check the caller's bounds");
    EXPECT_STREQ(p.what(), "index out of range; check the caller's bounds");
    EXPECT_NE(p.location().find("panic_test.cpp:"), std::string::npos);
  }
}

TEST(Panic, HookReceivesReportAndCanBeRestored) {
  std::string seen;
  auto previous = set_panic_hook([&](const Panic& p) { seen = p.message(); });
  try {
    MW_PANIC("boom");
  } catch (const Panic& p) {
    report_panic(p);
  }
  EXPECT_EQ(seen, "boom");

  set_panic_hook(previous);
  seen.clear();
  testing::internal::CaptureStderr();
  report_panic(Panic("to stderr", std::source_location::current()));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("to stderr"), std::string::npos);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace marblewick_base
