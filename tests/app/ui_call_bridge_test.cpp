/*
 * Checks three things about UiCallBridge::Run. Called from a worker, each callable runs on the UI
 * thread in call order, and Run returns only after it has run. After BeginClosing, a worker
 * blocked in Run is released, and its call and every later one are dropped. Called on the UI
 * thread itself, the callable runs inline. Every test builds its own QtUiThread and bridge, so no
 * state carries between tests.
 */
#include "app/logic/ui_call_bridge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>
#include <vector>

#include "app/qt_ui_thread.h"
#include "qt_test_environment.h"

namespace vessa::app {
namespace {

using testing::WaitUntil;

TEST(UiCallBridge, WorkerCallsRunOnTheUiThreadInOrderAndReturnOnceDone) {
  QtUiThread qtUiThread;
  UiCallBridge bridge(qtUiThread);
  constexpr int kCalls = 50;
  std::vector<int> seen;  // touched by the UI thread inside calls only
  std::vector<std::size_t> sizeAfterCall;
  std::atomic<bool> workerDone = false;
  const auto uiThread = std::this_thread::get_id();
  std::atomic<bool> allOnUiThread = true;

  std::thread worker([&] {
    for (int i = 0; i < kCalls; ++i) {
      bridge.Run([&, i] {
        if (std::this_thread::get_id() != uiThread) allOnUiThread = false;
        seen.push_back(i);
      });
      // seen is read here without a lock, which relies on Run returning only after the UI thread's
      // push_back; the i + 1 check below verifies exactly that.
      sizeAfterCall.push_back(seen.size());
    }
    workerDone = true;
  });
  // Joining straight away would hold the UI thread that the worker's calls need, so the test waits
  // first and join only reaps the finished thread.
  ASSERT_TRUE(WaitUntil([&] { return workerDone.load(); }));
  worker.join();

  EXPECT_TRUE(allOnUiThread);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kCalls));
  for (int i = 0; i < kCalls; ++i) {
    EXPECT_EQ(seen[i], i);
    // For call 0, seen holds one element once Run returns, so sizeAfterCall[0] must be 1; a
    // smaller value means Run returned before its callable ran.
    EXPECT_EQ(sizeAfterCall[i], static_cast<std::size_t>(i + 1))
        << "call " << i << " returned early";
  }
}

TEST(UiCallBridge, ClosingReleasesAWaitingWorkerAndDropsItsCall) {
  QtUiThread qtUiThread;
  UiCallBridge bridge(qtUiThread);
  bool ran = false;
  // The UI thread does not serve events until it has begun closing, so the
  // worker's call is either still queued or never posted.
  std::thread worker([&] { bridge.Run([&] { ran = true; }); });
  bridge.BeginClosing();
  worker.join();
  // A call that was posted before closing would be delivered here, so ran staying false shows it
  // was dropped, not merely unserved.
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(ran);

  // This call is made on the UI thread, where a call would otherwise run directly, as the last
  // test shows; closing still prevents it.
  bridge.Run([&] { ran = true; });
  EXPECT_FALSE(ran) << "a call after closing must not run, also on the UI thread";
}

TEST(UiCallBridge, ACallOnTheUiThreadRunsDirectly) {
  QtUiThread qtUiThread;
  UiCallBridge bridge(qtUiThread);
  bool ran = false;
  bridge.Run([&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace vessa::app
