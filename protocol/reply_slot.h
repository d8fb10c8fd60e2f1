#pragma once
// The handshake between the reply dispatcher and the waiting update worker.
//
// The unit owes exactly one answer for every command it is sent and answers
// in order, but its answers carry no sequence number. So the slot counts the
// answers owed: each answer the dispatcher posts is credited to the oldest
// command still owed one and queued for the worker, and an answer that
// arrives when nothing is owed is ignored. Before a different command goes
// out, the answers still owed for the previous one are collected (or given up
// after that command's own wait), so a late answer can never be taken for the
// answer to a later command.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "protocol/messages.h"

namespace vessa::protocol {

inline constexpr std::int32_t kStatusSuccess = 0;
inline constexpr std::int32_t kStatusFailure = 1;
inline constexpr std::int32_t kStatusNotInUpdateMode = kResultNotInUpdateMode;

enum class AnswerKind {
  kAcknowledgement,  // status is the unit's result code
  kIdentityReply,    // status is success; identity holds the unit's identity
  kReadReply,        // status says whether the data passed its check
  kOther,            // a write code from the unit, taken as a success
};

struct Answer {
  AnswerKind kind = AnswerKind::kOther;
  std::int32_t status = kStatusSuccess;
  Identity identity{};

  bool operator==(const Answer&) const = default;
};

enum class WaitOutcome {
  kAnswered,
  kNoAnswer,  // the time limit passed first
  kClosing,   // the window is closing; the worker ends quietly
};

struct WaitResult {
  WaitOutcome outcome = WaitOutcome::kNoAnswer;
  Answer answer;
};

class ReplySlot {
 public:
  // Dispatcher: one answer from the unit. False when it was not taken: nothing
  // was owed, or the slot is closing.
  bool Post(const Answer& answer);

  // Worker, before a command that differs from the previous one: collects
  // the answers still owed for the previous one, each within that command's
  // own wait, gives up those that do not come, and drops every answer not yet
  // taken. Returns early when the slot closes.
  void StartCommand();
  // Worker, just before a copy of the current command goes out (so that an
  // answer that comes at once is owed): one more answer is owed, and `wait`
  // is how long the worker waits for it.
  void ExpectAnswer(std::chrono::milliseconds wait);
  // Worker: the copy could not be sent, so no answer is owed for it.
  void WithdrawExpectation();
  // Worker: the oldest answer credited to the current command and not yet
  // taken, waiting at most `timeout` for one.
  WaitResult Wait(std::chrono::milliseconds timeout);

  // UI thread, before a run: nothing owed, nothing queued.
  void Reset();
  // UI thread, when the window goes: every wait ends at once with kClosing,
  // for good, and later answers are dropped.
  void Close();
  bool IsClosing() const;

  // Answers that came when none was owed, and owed answers given up.
  std::uint32_t IgnoredAnswers() const;
  std::uint32_t GivenUpAnswers() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::deque<Answer> answers_;  // credited, not yet taken by the worker
  std::uint32_t owed_ = 0;
  std::chrono::milliseconds ownWait_{0};  // the current command's wait
  std::uint32_t ignored_ = 0;
  std::uint32_t givenUp_ = 0;
  bool closing_ = false;
};

}  // namespace vessa::protocol
