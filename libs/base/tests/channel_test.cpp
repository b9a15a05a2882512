#include "libs/base/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace marblewick_base {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderThenNothingOnceClosedAndDrained) {
  Channel<int> ch;
  EXPECT_TRUE(ch.send(1));
  EXPECT_TRUE(ch.send(2));
  EXPECT_TRUE(ch.send(3));
  EXPECT_EQ(ch.size(), 3u);
  EXPECT_EQ(ch.recv(), 1);
  ch.close();
  EXPECT_TRUE(ch.closed());
  EXPECT_FALSE(ch.send(4));  // refused, dropped
  EXPECT_EQ(ch.recv(), 2);   // still drained after close
  EXPECT_EQ(ch.try_recv(), 3);
  EXPECT_EQ(ch.recv(), std::nullopt);
  EXPECT_EQ(ch.try_recv(), std::nullopt);
  EXPECT_EQ(ch.recv_for(1ms), std::nullopt);
  ch.close();  // idempotent
  EXPECT_EQ(ch.recv(), std::nullopt);
}

TEST(Channel, NonBlockingAndTimedReceiveOnEmptyOpenChannel) {
  Channel<std::string> ch;
  EXPECT_EQ(ch.try_recv(), std::nullopt);
  EXPECT_FALSE(ch.closed());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ch.recv_for(20ms), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
  ch.send("x");
  EXPECT_EQ(ch.recv_for(1h), "x");
}

TEST(Channel, CopiesShareOneQueueAndMovesNeverEmptyAHandle) {
  Channel<int> a;
  Channel<int> b = a;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == Channel<int>());
  b.send(7);
  Channel<int> c = std::move(b);  // a copy: b still works
  EXPECT_TRUE(b.send(8));
  EXPECT_EQ(a.recv(), 7);
  EXPECT_EQ(c.recv(), 8);
}

TEST(Channel, MoveOnlyValues) {
  Channel<std::unique_ptr<int>> ch;
  ch.send(std::make_unique<int>(5));
  auto v = ch.recv();
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(**v, 5);
}

TEST(Channel, ManySendersOneReceiver) {
  constexpr int kSenders = 8;
  constexpr int kPerSender = 5000;
  Channel<std::pair<int, int>> ch;
  std::atomic<int> running{kSenders};
  std::vector<std::jthread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([ch, s, &running] {
      for (int i = 0; i < kPerSender; ++i) ASSERT_TRUE(ch.send({s, i}));
      if (running.fetch_sub(1) == 1) ch.close();  // the last sender closes
    });
  }
  std::vector<int> next(kSenders, 0);
  int received = 0;
  while (auto v = ch.recv()) {
    // Each sender's values arrive in its own order.
    ASSERT_EQ(v->second, next[v->first]) << "sender " << v->first;
    ++next[v->first];
    ++received;
  }
  EXPECT_EQ(received, kSenders * kPerSender);
  for (int s = 0; s < kSenders; ++s) EXPECT_EQ(next[s], kPerSender);
}

TEST(Channel, ManySendersManyReceiversEachValueOnce) {
  constexpr int kSenders = 4;
  constexpr int kReceivers = 4;
  constexpr int kPerSender = 10000;
  Channel<int> ch;
  std::vector<std::atomic<int>> seen(kSenders * kPerSender);
  std::vector<std::jthread> receivers;
  std::atomic<long> total{0};
  for (int r = 0; r < kReceivers; ++r) {
    receivers.emplace_back([ch, &seen, &total] {
      while (auto v = ch.recv()) {
        seen[*v].fetch_add(1);
        total.fetch_add(1);
      }
    });
  }
  {
    std::vector<std::jthread> senders;
    for (int s = 0; s < kSenders; ++s) {
      senders.emplace_back([ch, s] {
        for (int i = 0; i < kPerSender; ++i) ch.send(s * kPerSender + i);
      });
    }
  }  // senders joined
  ch.close();
  receivers.clear();  // joined: each returned once the channel was drained
  EXPECT_EQ(total.load(), kSenders * kPerSender);
  for (auto& n : seen) ASSERT_EQ(n.load(), 1);
}

TEST(Channel, CloseWakesBlockedReceivers) {
  Channel<int> ch;
  std::atomic<int> woke{0};
  std::vector<std::jthread> receivers;
  for (int r = 0; r < 3; ++r) {
    receivers.emplace_back([ch, &woke] {
      EXPECT_EQ(ch.recv(), std::nullopt);
      woke.fetch_add(1);
    });
  }
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(woke.load(), 0);
  ch.close();
  receivers.clear();
  EXPECT_EQ(woke.load(), 3);
}

TEST(Channel, StopTokenEndsABlockedReceive) {
  Channel<int> ch;
  std::atomic<bool> returned{false};
  std::jthread worker([ch, &returned](std::stop_token stop) {
    while (auto v = ch.recv(stop)) {
    }
    returned = true;
  });
  ch.send(1);
  std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(returned.load());
  worker.request_stop();
  worker.join();
  EXPECT_TRUE(returned.load());
  EXPECT_FALSE(ch.closed());
}

TEST(Channel, BlockedReceiverGetsALaterSend) {
  Channel<int> ch;
  std::jthread sender([ch] {
    std::this_thread::sleep_for(10ms);
    ch.send(42);
  });
  EXPECT_EQ(ch.recv(), 42);
}

}  // namespace
}  // namespace marblewick_base
