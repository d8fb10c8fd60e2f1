// The dispatcher's thread: it runs when woken and only then, never misses a
// wake that comes while it runs, and stops at once.
#include "engine/dispatch_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vessa::engine {
namespace {

using namespace std::chrono_literals;

// Bounds a wait for something that is bound to happen; only a broken thread
// (a lost wake) ever reaches it.
constexpr auto kGenerous = 10s;

// A queue filled by producers that wake the thread, and emptied by the
// thread's task the way the dispatcher empties the input port's queue.
class Inbox {
 public:
  void Post(int value, DispatchThread& thread) {
    {
      std::lock_guard lock(mutex_);
      queued_.push_back(value);
    }
    thread.Wake();
  }
  void Drain() {
    runs_.fetch_add(1);
    std::unique_lock lock(mutex_);
    while (!queued_.empty()) {
      const int value = queued_.front();
      queued_.pop_front();
      lock.unlock();
      {
        std::lock_guard doneLock(doneMutex_);
        handled_.push_back(value);
      }
      done_.notify_all();
      lock.lock();
    }
  }
  // True once `count` values have been handled.
  bool AwaitHandled(std::size_t count) {
    std::unique_lock lock(doneMutex_);
    return done_.wait_for(lock, kGenerous, [&] { return handled_.size() >= count; });
  }
  std::vector<int> Handled() {
    std::lock_guard lock(doneMutex_);
    return handled_;
  }
  int Runs() const { return runs_.load(); }

 private:
  std::mutex mutex_;
  std::deque<int> queued_;
  std::mutex doneMutex_;
  std::condition_variable done_;
  std::vector<int> handled_;
  std::atomic<int> runs_{0};
};

// One message at a time, each posted while the task may be anywhere between
// its last look at the queue and its sleep: a lost wake leaves a message
// unhandled and the wait runs out.
TEST(DispatchThread, NoWakeIsLostBetweenTheLastLookAndTheSleep) {
  constexpr int kRounds = 5000;
  Inbox inbox;
  DispatchThread thread;
  ASSERT_TRUE(thread.Start([&] { inbox.Drain(); }));
  for (int round = 1; round <= kRounds; ++round) {
    inbox.Post(round, thread);
    ASSERT_TRUE(inbox.AwaitHandled(static_cast<std::size_t>(round))) << "round " << round;
  }
}

// Two producers at full speed: every message is handled once, each
// producer's in the order it posted them.
TEST(DispatchThread, HandlesEveryMessageOfConcurrentProducersInOrder) {
  constexpr int kPerProducer = 20000;
  Inbox inbox;
  DispatchThread thread;
  ASSERT_TRUE(thread.Start([&] { inbox.Drain(); }));
  std::thread positive([&] {
    for (int i = 1; i <= kPerProducer; ++i) inbox.Post(i, thread);
  });
  for (int i = 1; i <= kPerProducer; ++i) inbox.Post(-i, thread);
  positive.join();
  ASSERT_TRUE(inbox.AwaitHandled(std::size_t{2} * kPerProducer));

  int lastPositive = 0, lastNegative = 0;
  for (const int value : inbox.Handled()) {
    int& last = value > 0 ? lastPositive : lastNegative;
    ASSERT_EQ(std::abs(value), last + 1);
    last = std::abs(value);
  }
  // Wakes that come while the task runs are merged into one more run.
  EXPECT_LE(inbox.Runs(), 2 * kPerProducer);
}

TEST(DispatchThread, RunsOnlyWhenWoken) {
  Inbox inbox;
  DispatchThread thread;
  ASSERT_TRUE(thread.Start([&] { inbox.Drain(); }));
  std::this_thread::sleep_for(50ms);  // any run now would be one nobody asked for
  EXPECT_EQ(inbox.Runs(), 0);
  inbox.Post(1, thread);
  ASSERT_TRUE(inbox.AwaitHandled(1));
  thread.Stop();
  EXPECT_EQ(inbox.Runs(), 1);
}

TEST(DispatchThread, AWakeBeforeStartBringsTheFirstRun) {
  Inbox inbox;
  DispatchThread thread;
  inbox.Post(7, thread);
  ASSERT_TRUE(thread.Start([&] { inbox.Drain(); }));
  ASSERT_TRUE(inbox.AwaitHandled(1));
  EXPECT_EQ(inbox.Handled(), std::vector<int>{7});
}

TEST(DispatchThread, RefusesAnEmptyTaskAndASecondStart) {
  DispatchThread thread;
  EXPECT_FALSE(thread.Start({}));
  ASSERT_TRUE(thread.Start([] {}));
  EXPECT_FALSE(thread.Start([] {}));
}

// Stop waits for the run in progress, so the owner may release what the
// task uses as soon as it returns; wakes after Stop do nothing.
TEST(DispatchThread, StopWaitsForTheRunningTaskAndEndsLaterWakes) {
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  std::atomic<int> runs{0};
  DispatchThread thread;
  ASSERT_TRUE(thread.Start([&] {
    runs.fetch_add(1);
    inside.store(true);
    while (!release.load()) std::this_thread::yield();
    finished.store(true);
  }));
  thread.Wake();
  while (!inside.load()) std::this_thread::yield();
  std::thread releaser([&] {
    std::this_thread::sleep_for(20ms);
    release.store(true);
  });
  thread.Stop();
  EXPECT_TRUE(finished.load());
  releaser.join();
  thread.Wake();
  thread.Stop();
  EXPECT_EQ(runs.load(), 1);
}

// An idle thread stops at once: nothing else has to happen first.
TEST(DispatchThread, StopsWhileAsleep) {
  DispatchThread thread;
  ASSERT_TRUE(thread.Start([] {}));
  thread.Stop();
  ASSERT_TRUE(thread.Start([] {}));  // and can be started again
}

}  // namespace
}  // namespace vessa::engine
