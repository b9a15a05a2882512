#pragma once
// Waiting for what a background thread does: a file appearing or going, a
// cache filled, a worker done. Polls every millisecond; the limit only
// guards against a hang and is never what a test measures.
//
//   EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(session); }));

#include <chrono>
#include <thread>

namespace marblewick_testing {

inline constexpr std::chrono::seconds kEventuallyLimit{10};

// Whether `done()` holds within `limit`; asked once more at the end.
template <class Done>
bool eventually(Done done, std::chrono::milliseconds limit = kEventuallyLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace marblewick_testing
