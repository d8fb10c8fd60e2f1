#include "midi/periodic_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace vessa::midi {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Waits for something that is bound to happen; the bound only stops a
// broken timer from hanging the run.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

struct TickRecord {
  std::atomic<int> ticks{0};
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  milliseconds workPerTick{0};

  void Tick() {
    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
    std::this_thread::sleep_for(workPerTick);
    ticks.fetch_add(1);
    inside.fetch_sub(1);
  }
  std::function<void()> Callback() {
    return [this] { Tick(); };
  }
};

// Ticks follow steady deadlines: the n-th never comes before n periods have
// passed, so there are never more ticks than the elapsed time allows. How
// many a loaded machine lets through is the scheduler's business, not the
// timer's; the bound on waiting for them only stops a broken timer.
TEST(PeriodicTimerTest, NeverTicksAheadOfItsPeriod) {
  constexpr milliseconds kPeriod{5};
  constexpr int kTicks = 40;
  std::mutex mutex;
  std::vector<Clock::time_point> ticks;
  PeriodicTimer timer;
  const auto start = Clock::now();
  ASSERT_EQ(timer.Start(kPeriod,
                        [&] {
                          std::lock_guard lock(mutex);
                          ticks.push_back(Clock::now());
                        }),
            Result::kOk);
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard lock(mutex);
    return ticks.size() >= kTicks;
  }));
  timer.Stop();
  const auto stopped = Clock::now();

  std::lock_guard lock(mutex);
  for (std::size_t n = 0; n < ticks.size(); ++n) {
    EXPECT_GE(ticks[n] - start, static_cast<long>(n + 1) * kPeriod) << "tick " << n + 1;
  }
  EXPECT_LE(static_cast<long>(ticks.size()), (stopped - start) / kPeriod);
}

// Each callback takes longer than the period: the next waits, none overlap.
TEST(PeriodicTimerTest, SlowCallbacksNeverOverlap) {
  TickRecord record;
  record.workPerTick = milliseconds(3);
  PeriodicTimer timer;
  ASSERT_EQ(timer.Start(milliseconds(1), record.Callback()), Result::kOk);
  ASSERT_TRUE(Eventually([&] { return record.ticks.load() >= 20; }));
  timer.Stop();
  EXPECT_EQ(record.overlaps.load(), 0);
}

TEST(PeriodicTimerTest, StopWaitsForARunningCallback) {
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  PeriodicTimer timer;
  ASSERT_EQ(timer.Start(milliseconds(1),
                        [&] {
                          if (entered.exchange(true)) return;
                          std::this_thread::sleep_for(milliseconds(50));
                          finished.store(true);
                        }),
            Result::kOk);
  ASSERT_TRUE(Eventually([&] { return entered.load(); }));
  timer.Stop();
  EXPECT_TRUE(finished.load());
}

TEST(PeriodicTimerTest, RestartEndsTheOldTimer) {
  TickRecord first, second;
  PeriodicTimer timer;
  ASSERT_EQ(timer.Start(milliseconds(1), first.Callback()), Result::kOk);
  ASSERT_TRUE(Eventually([&] { return first.ticks.load() >= 1; }));
  ASSERT_EQ(timer.Start(milliseconds(1), second.Callback()), Result::kOk);
  const int firstTicks = first.ticks.load();
  ASSERT_TRUE(Eventually([&] { return second.ticks.load() >= 3; }));
  timer.Stop();
  EXPECT_EQ(first.ticks.load(), firstTicks);
}

// A refused start leaves no timer running, and stopping an idle timer is
// harmless.
TEST(PeriodicTimerTest, RefusesAZeroPeriodAndAnEmptyCallback) {
  TickRecord record;
  PeriodicTimer timer;
  timer.Stop();
  ASSERT_EQ(timer.Start(milliseconds(1), record.Callback()), Result::kOk);
  EXPECT_EQ(timer.Start(milliseconds(0), record.Callback()), Result::kFailed);
  const int ticks = record.ticks.load();
  EXPECT_EQ(timer.Start(milliseconds(1), nullptr), Result::kFailed);
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(record.ticks.load(), ticks) << "the running timer was not stopped";
  timer.Stop();
}

// A callback may stop its own timer without waiting for itself.
TEST(PeriodicTimerTest, StopFromInsideTheCallback) {
  std::atomic<int> ticks{0};
  PeriodicTimer timer;
  ASSERT_EQ(timer.Start(milliseconds(1),
                        [&] {
                          timer.Stop();
                          ticks.fetch_add(1);  // after Stop, so the test sees what Stop wrote
                        }),
            Result::kOk);
  ASSERT_TRUE(Eventually([&] { return ticks.load() >= 1; }));
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(ticks.load(), 1);
}

}  // namespace
}  // namespace vessa::midi
