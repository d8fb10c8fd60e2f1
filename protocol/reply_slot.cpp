/*
 * Counts the answers the unit owes and queues credited ones for the worker, all under one mutex.
 * Post takes one owed answer and wakes waiters, StartCommand drains what the previous command
 * still owes, and Wait pops the oldest queued answer. Close sets a flag that every wait and post
 * checks first.
 */
#include "protocol/reply_slot.h"

namespace vessa::protocol {

bool ReplySlot::Post(const Answer& answer) {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return false;
    if (owed_ == 0) {
      // The stray answer is only counted, never queued, so no later command can take it as its
      // own.
      ++ignored_;
      return false;
    }
    --owed_;
    answers_.push_back(answer);
  }
  answered_.notify_all();
  return true;
}

void ReplySlot::StartCommand() {
  std::unique_lock lock(mutex_);
  // Answers come in order, so each owed one gets a full wait of its own,
  // counted from the previous one.
  while (owed_ > 0 && !closing_) {
    // Example: two owed with ownWait_ at 500 ms; the first answer after 300 ms starts a fresh 500
    // ms wait for the second, and if that never comes the one still owed is added to givenUp_.
    const std::uint32_t owedBefore = owed_;
    const bool credited =
        answered_.wait_for(lock, ownWait_, [&] { return closing_ || owed_ < owedBefore; });
    if (!credited) {
      givenUp_ += owed_;
      owed_ = 0;
    }
  }
  // Answers credited to the previous command but never taken by Wait are dropped as well.
  answers_.clear();
}

void ReplySlot::ExpectAnswer(std::chrono::milliseconds wait) {
  std::lock_guard lock(mutex_);
  ++owed_;
  ownWait_ = wait;
}

void ReplySlot::WithdrawExpectation() {
  std::lock_guard lock(mutex_);
  if (owed_ > 0) --owed_;
}

WaitResult ReplySlot::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const auto ready = [this] { return closing_ || !answers_.empty(); };
  // A look without a wait needs no sleep on the condition.
  if (timeout > std::chrono::milliseconds::zero()) answered_.wait_for(lock, timeout, ready);
  // Closing is checked before the queue, so a closed slot reports kClosing whether or not the wait
  // timed out.
  if (closing_) return {WaitOutcome::kClosing, {}};
  if (answers_.empty()) return {WaitOutcome::kNoAnswer, {}};
  WaitResult result{WaitOutcome::kAnswered, answers_.front()};
  answers_.pop_front();
  return result;
}

// Clears counts and queue but leaves closing_ as it is, so a closed slot stays closed.
void ReplySlot::Reset() {
  std::lock_guard lock(mutex_);
  answers_.clear();
  owed_ = 0;
  ignored_ = 0;
  givenUp_ = 0;
}

void ReplySlot::Close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    answers_.clear();
  }
  answered_.notify_all();
}

bool ReplySlot::IsClosing() const {
  std::lock_guard lock(mutex_);
  return closing_;
}

std::uint32_t ReplySlot::IgnoredAnswers() const {
  std::lock_guard lock(mutex_);
  return ignored_;
}

std::uint32_t ReplySlot::GivenUpAnswers() const {
  std::lock_guard lock(mutex_);
  return givenUp_;
}

}  // namespace vessa::protocol
