#pragma once
// SIGINT and SIGTERM for vessa-updater-cli. Both are blocked in every thread
// and taken by sigwait on a thread of their own, so no signal handler ever
// runs and reacting to them is ordinary code. On Windows the console's
// Ctrl-C, Ctrl-Break and close events stand for them; the system calls the
// console handler on a thread of its own anyway.
//
// Outside a run the first one ends the program at once. During a run the
// first asks the main thread to stop the run the way closing the dialog
// does; a second one, if that stop takes long, ends the program at once.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vessa::cli {

class StopSignals {
 public:
  // Blocks both signals in the calling thread, which every thread started
  // later inherits, and starts the thread that takes them. Construct it
  // before any other thread exists.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // From now on the first signal asks the run to stop.
  void RunStarting();
  // Waits until a stop is asked (true) or `runEnded` says so (false); it is
  // asked again every `poll`.
  bool WaitForStopOrEnd(const std::function<bool()>& runEnded, std::chrono::milliseconds poll);
  // The run is over, and the next signal ends the program at once. True when
  // a stop was asked meanwhile.
  bool RunOver();

  // One stop signal, on the thread that takes them. False once the object
  // is ending and takes no more.
  bool OnStopSignal();

 private:
  void TakeSignals();
  // Async-signal-safe calls only: other threads may hold any lock.
  [[noreturn]] static void EndAtOnce(const char* words);

  std::mutex mutex_;
  std::condition_variable stopAsked_;
  bool inRun_ = false;
  bool stopRequested_ = false;
  bool ending_ = false;
  std::thread taker_;  // last: it starts once everything above exists
};

}  // namespace vessa::cli
