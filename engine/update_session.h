#pragma once
// The update session: owns the ports, the reply slot, the sender, the
// dispatcher and the thread it runs on, the worker thread and the order in
// which they are torn down, and runs one update at a time on that thread. The steps of a
// run are UpdateRun's. The dialog (or a console, or a test) supplies the user
// interface.

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>

#include "engine/dispatch_thread.h"
#include "engine/engine_timings.h"
#include "engine/port_adapters.h"
#include "engine/run_outcome.h"
#include "engine/run_record.h"
#include "engine/user_interface.h"
#include "engine/worker_ui.h"
#include "midi/driver.h"
#include "midi/midi_in_port.h"
#include "midi/midi_out_port.h"
#include "protocol/reply_dispatcher.h"
#include "protocol/reply_slot.h"
#include "protocol/sysex_sender.h"

namespace vessa::engine {

inline constexpr std::int32_t kEngineOk = 0;
inline constexpr std::int32_t kEngineFailed = -1;

class UpdateSession {
 public:
  UpdateSession(UserInterface& ui, midi::MidiDriver& driver, EngineTimings timings = {});
  // Closes the reply slot if the owner has not, stops the dispatcher, joins
  // any worker, then releases the ports.
  ~UpdateSession();
  UpdateSession(const UpdateSession&) = delete;
  UpdateSession& operator=(const UpdateSession&) = delete;

  // Starts the reply dispatcher's thread. From then on every message the
  // input port queues is handled as soon as it has arrived, in order, on that
  // one thread; with nothing arriving the thread sleeps.
  void StartReplyDispatcher();
  // UI thread: the Execute command.
  void StartUpdate();
  // UI thread, when the window goes: closes both ports and closes the reply
  // slot (status 255 and a signal), so that a running worker ends quietly.
  void OnDestroy();
  // Waits for the worker to end. Never from the worker itself.
  void JoinWorker();

  bool UpdateInProgress() const { return updateInProgress_.load(); }
  bool WorkerRunning() const { return workerRunning_.load(); }

  midi::MidiInPort& InPort() { return inPort_; }
  midi::MidiOutPort& OutPort() { return outPort_; }
  // Set before the dispatcher starts and before any run; not to be changed later.
  void SetMessageTrace(MessageTrace trace) { trace_ = std::move(trace); }
  // Told the record of every run as it ends, on the worker's thread. Set
  // before any run; not to be changed later.
  void SetRunRecorder(RunRecorder recorder) { recorder_ = std::move(recorder); }

 private:
  void HandleReplies() { dispatcher_.HandleReplies(); }

  // The worker thread: one update run, then its end reported in one place.
  void RunWorker();
  void ReportEnd(const RunOutcome& outcome);
  void RecordEnd(RunRecord record, const RunOutcome& outcome,
                 std::chrono::steady_clock::time_point began) const;

  UserInterface& ui_;
  EngineTimings timings_;
  MessageTrace trace_;
  RunRecorder recorder_;
  // The names of the ports the run opened: set by StartUpdate before the
  // worker starts, read by the worker.
  std::string runInPort_;
  std::string runOutPort_;

  midi::MidiInPort inPort_;
  midi::MidiOutPort outPort_;
  OutPortOutput output_;
  InPortQueue queue_;
  protocol::ReplySlot slot_;
  protocol::SysExSender sender_;
  protocol::ReplyDispatcher dispatcher_;
  WorkerUi workerUi_;
  DispatchThread dispatchThread_;

  std::atomic<bool> updateInProgress_{false};
  std::atomic<bool> workerRunning_{false};
  std::thread worker_;  // touched only on the UI thread
};

}  // namespace vessa::engine
