#pragma once
// A driver without threads or devices: the test decides what each call
// returns and drives the input handler itself, and every call is logged.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "midi/driver.h"

namespace vessa::midi::testing {

struct CallLog {
  std::mutex mutex;
  std::vector<std::string> calls;

  void Add(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(calls, {});
  }
};

// Which step of an input connection fails.
struct InputFailures {
  bool start = false;
  bool close = false;
};

// A listed port of the fake: its place in the names at the time of listing.
struct FakePort : PortKey::Identity {
  explicit FakePort(std::uint32_t index) : index(index) {}
  const std::uint32_t index;
};

class FakeInput : public InputConnection {
 public:
  FakeInput(std::shared_ptr<CallLog> log, InputFailures failures, InputHandler handler,
            std::shared_ptr<bool> destroyed)
      : log_(std::move(log)),
        failures_(failures),
        handler_(std::move(handler)),
        destroyed_(std::move(destroyed)) {}

  ~FakeInput() override {
    // A connection whose close failed may deliver up to its very end.
    if (!closed_) handler_(kLastWords);
    *destroyed_ = true;
  }

  Result Start() override { return Step("start", failures_.start); }
  Result Close() override {
    const Result result = Step("close", failures_.close);
    closed_ = result == Result::kOk;
    return result;
  }

  // Hands one message to the port, as the driver's thread would.
  void Deliver(std::span<const std::uint8_t> message) { handler_(message); }

  static constexpr std::uint8_t kLastWords[] = {0xF0, 0x7D, 0x00, 0xF7};

 private:
  Result Step(const char* name, bool fails) {
    log_->Add(name);
    return fails ? Result::kFailed : Result::kOk;
  }

  std::shared_ptr<CallLog> log_;
  InputFailures failures_;
  InputHandler handler_;
  std::shared_ptr<bool> destroyed_;
  bool closed_ = false;
};

// How an output connection's send behaves.
enum class SendBehaviour {
  kCompletes,
  kFails,
  kNeverCompletes,  // waits for a completion that never comes, up to the limit
  kWaitsForRelease,
};

class FakeOutput : public OutputConnection {
 public:
  FakeOutput(std::shared_ptr<CallLog> log, std::uint32_t index, SendBehaviour behaviour,
             bool closeFails)
      : log_(std::move(log)), index_(index), behaviour_(behaviour), closeFails_(closeFails) {}

  Result Send(std::span<const std::uint8_t> message, std::chrono::milliseconds limit) override {
    log_->Add("send " + std::to_string(message.size()) + " limit " + std::to_string(limit.count()));
    {
      std::lock_guard lock(mutex_);
      sent_.emplace_back(message.begin(), message.end());
      inSend_ = true;
    }
    changed_.notify_all();
    const Result result = Complete(limit);
    log_->Add("send done");
    return result;
  }

  Result Close() override {
    log_->Add("close " + std::to_string(index_));
    return closeFails_ ? Result::kFailed : Result::kOk;
  }

  void WaitUntilInSend() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return inSend_; });
  }
  // Notifies under the lock: the released send may let the connection be
  // destroyed at once.
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::vector<std::uint8_t>> Sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  Result Complete(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    switch (behaviour_) {
      case SendBehaviour::kCompletes:
        return Result::kOk;
      case SendBehaviour::kFails:
        return Result::kFailed;
      case SendBehaviour::kNeverCompletes:
        changed_.wait_for(lock, limit, [] { return false; });
        return Result::kTimedOut;
      case SendBehaviour::kWaitsForRelease:
        changed_.wait(lock, [this] { return released_; });
        return Result::kOk;
    }
    return Result::kFailed;
  }

  std::shared_ptr<CallLog> log_;
  const std::uint32_t index_;
  const SendBehaviour behaviour_;
  const bool closeFails_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::uint8_t>> sent_;
  bool inSend_ = false;
  bool released_ = false;
};

class FakeDriver : public MidiDriver {
 public:
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::vector<std::string> names = {"Port A", "Port B"};
  bool refuseOpen = false;
  InputFailures inputFailures;
  SendBehaviour sendBehaviour = SendBehaviour::kCompletes;
  bool outputCloseFails = false;

  // The connections most recently opened; owned by the port. Whether the
  // input has been destroyed stays readable after it has.
  FakeInput* input = nullptr;
  std::shared_ptr<bool> inputDestroyed;
  FakeOutput* output = nullptr;

  std::vector<PortEntry> ListInputs() override { return List(); }
  std::vector<PortEntry> ListOutputs() override { return List(); }

  std::unique_ptr<InputConnection> OpenInput(const PortKey& key, InputHandler handler) override {
    const FakePort* port = Opened(key);
    if (port == nullptr) return nullptr;
    inputDestroyed = std::make_shared<bool>(false);
    auto connection =
        std::make_unique<FakeInput>(log, inputFailures, std::move(handler), inputDestroyed);
    input = connection.get();
    return connection;
  }

  std::unique_ptr<OutputConnection> OpenOutput(const PortKey& key) override {
    const FakePort* port = Opened(key);
    if (port == nullptr) return nullptr;
    auto connection =
        std::make_unique<FakeOutput>(log, port->index, sendBehaviour, outputCloseFails);
    output = connection.get();
    return connection;
  }

 private:
  std::vector<PortEntry> List() const {
    std::vector<PortEntry> entries;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
      entries.push_back({names[i], PortKey(std::make_shared<const FakePort>(i))});
    }
    return entries;
  }

  // Logs the open of a listed port; null when it is refused.
  const FakePort* Opened(const PortKey& key) {
    const FakePort* port = key.As<FakePort>();
    log->Add("open " + (port ? std::to_string(port->index) : std::string("?")));
    return refuseOpen ? nullptr : port;
  }
};

}  // namespace vessa::midi::testing
