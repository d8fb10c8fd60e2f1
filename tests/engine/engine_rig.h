#pragma once
// An update session wired to a virtual unit through the loopback driver, and
// a user interface that records every call.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/update_session.h"
#include "tests/support/loopback_rig.h"
#include "tests/support/test_timings.h"

namespace vessa::engine::testing {

using namespace std::chrono_literals;
using vessa::testing::GenerousTimings;
using vessa::testing::ShortWait;

// Records calls as short strings: "status:TEXT", "step:TEXT", "error:ID",
// "range:LO-HI", "pos:N", "restore", "execute:0|1", "enable:ID:0|1".
class RecordingUi : public UserInterface {
 public:
  std::int32_t inSelection = 0;
  std::int32_t outSelection = 0;

  std::int32_t MidiInSelection() override { return inSelection; }
  std::int32_t MidiOutSelection() override { return outSelection; }
  void EnableControl(Control control, bool enable) override {
    Record("enable:" + std::to_string(static_cast<int>(control)) + (enable ? ":1" : ":0"));
  }
  void SetStatusText(const std::string& text) override { Record("status:" + text); }
  void SetStepText(const std::string& text) override { Record("step:" + text); }
  void ShowError(int stringId) override { Record("error:" + std::to_string(stringId)); }
  void SetProgressRange(std::int32_t lower, std::int32_t upper) override {
    Record("range:" + std::to_string(lower) + "-" + std::to_string(upper));
  }
  void SetProgressPos(std::int32_t position) override { Record("pos:" + std::to_string(position)); }
  void RestoreControls() override { Record("restore"); }
  void EnableExecute(bool enable) override { Record(enable ? "execute:1" : "execute:0"); }
  // Kept apart from the other calls: one a command, "COMMAND:COPY", and
  // with it how long the run waits and when it began to.
  struct Await {
    Command command;
    std::int32_t copy;
    std::chrono::milliseconds wait;
    std::chrono::steady_clock::time_point at;
  };
  void AwaitingAnswer(Command command, std::int32_t copy, std::chrono::milliseconds wait) override {
    const auto at = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    awaits_.push_back({command, copy, wait, at});
  }
  std::vector<std::string> Awaits() const {
    std::vector<std::string> awaits;
    for (const Await& await : AwaitDetails()) {
      awaits.push_back(std::to_string(static_cast<int>(await.command)) + ":" +
                       std::to_string(await.copy));
    }
    return awaits;
  }
  std::vector<Await> AwaitDetails() const {
    std::lock_guard lock(mutex_);
    return awaits_;
  }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // The calls that start with `prefix`, in order.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> matching;
    for (const auto& call : Calls()) {
      if (call.rfind(prefix, 0) == 0) matching.push_back(call);
    }
    return matching;
  }
  std::vector<std::string> Errors() const { return CallsStartingWith("error:"); }

 private:
  void Record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<Await> awaits_;
};

// The loopback driver with one device served by a virtual unit, listed first.
class UnitRig {
 public:
  explicit UnitRig(unit::UnitOptions options = {})
      : unit_(rig_.AddUnit(unit::kDefaultUnitName, std::move(options))) {}

  midi::MidiDriver& Driver() { return rig_.Driver(); }
  unit::VirtualUnit& Unit() { return unit_; }

  // Polls until the unit has received `count` commands of `kind`.
  bool AwaitCount(unit::CommandKind kind, std::uint32_t count) {
    return vessa::testing::AwaitCount(unit_, kind, count);
  }

 private:
  vessa::testing::LoopbackRig rig_;
  unit::VirtualUnit& unit_;
};

// Wraps a driver so that its outputs refuse every message `refuse` picks.
class RefusingSendDriver : public midi::MidiDriver {
 public:
  using Refuse = std::function<bool(std::span<const std::uint8_t>)>;
  RefusingSendDriver(midi::MidiDriver& inner, Refuse refuse)
      : inner_(inner), refuse_(std::move(refuse)) {}

  std::vector<midi::PortEntry> ListInputs() override { return inner_.ListInputs(); }
  std::vector<midi::PortEntry> ListOutputs() override { return inner_.ListOutputs(); }
  std::unique_ptr<midi::InputConnection> OpenInput(const midi::PortKey& key,
                                                   midi::InputHandler handler) override {
    return inner_.OpenInput(key, std::move(handler));
  }
  std::unique_ptr<midi::OutputConnection> OpenOutput(const midi::PortKey& key) override {
    auto inner = inner_.OpenOutput(key);
    if (!inner) return nullptr;
    return std::make_unique<RefusingOutput>(std::move(inner), refuse_);
  }

 private:
  class RefusingOutput : public midi::OutputConnection {
   public:
    RefusingOutput(std::unique_ptr<midi::OutputConnection> inner, Refuse refuse)
        : inner_(std::move(inner)), refuse_(std::move(refuse)) {}
    midi::Result Send(std::span<const std::uint8_t> message,
                      std::chrono::milliseconds limit) override {
      if (refuse_(message)) return midi::Result::kFailed;
      return inner_->Send(message, limit);
    }
    midi::Result Close() override { return inner_->Close(); }

   private:
    std::unique_ptr<midi::OutputConnection> inner_;
    Refuse refuse_;
  };

  midi::MidiDriver& inner_;
  Refuse refuse_;
};

// Two units on one loopback driver, at indexes 0 and 1, as on a line where
// one copy of the updater serves one unit after another.
class TwoUnitRig {
 public:
  TwoUnitRig(unit::UnitOptions first, unit::UnitOptions second)
      : first_(rig_.AddUnit("first unit", std::move(first))),
        second_(rig_.AddUnit("second unit", std::move(second))) {}

  midi::MidiDriver& Driver() { return rig_.Driver(); }
  unit::VirtualUnit& First() { return first_; }
  unit::VirtualUnit& Second() { return second_; }

 private:
  vessa::testing::LoopbackRig rig_;
  unit::VirtualUnit& first_;
  unit::VirtualUnit& second_;
};

// Starts one run and waits for its worker to end.
inline void RunOnce(UpdateSession& session) {
  session.StartReplyDispatcher();
  session.StartUpdate();
  session.JoinWorker();
}

inline unit::UnitOptions WithFaults(std::vector<std::string> rules, bool preload = false,
                                    protocol::Identity identity = unit::kDefaultUnitIdentity) {
  unit::UnitOptions options;
  options.preload = preload;
  options.identity = identity;
  for (const auto& rule : rules) options.faults.push_back(*unit::ParseFaultRule(rule));
  return options;
}

}  // namespace vessa::engine::testing
