// Erasing one flash region and writing one image, every command acknowledged
// by the unit before the next goes out.
#include <algorithm>
#include <thread>

#include "engine/update_plan.h"
#include "engine/update_run.h"
#include "resources/firmware.h"
#include "resources/string_table.h"

namespace vessa::engine {

using namespace resources;

namespace {

constexpr std::int32_t kEraseProgressRange = 10;
constexpr std::int32_t kEraseProgressSent = 1;
// Acknowledged bytes of an image are paged out in steps of this size.
constexpr std::int32_t kPageOutStep = 256 * 1024;

}  // namespace

RunOutcome UpdateRun::SendUntilAcknowledged(Command command, std::chrono::milliseconds wait,
                                            const RetryRule& rule, const SendCopy& send,
                                            const AfterSend& afterSend) {
  slot_.StartCommand();
  for (std::int32_t failures = 0;; ++failures) {
    const CommandResult result = Exchange(command, failures + 1, wait, send, afterSend);
    if (result.outcome == CommandOutcome::kClosing) return RunOutcome::Closing();
    if (result.Succeeded()) return RunOutcome::Done();
    const bool unanswered = result.Unanswered();
    if (unanswered && !rule.resendWhenUnanswered) return RunOutcome::Failed(rule.unansweredText);
    if (failures >= rule.failuresAllowed) {
      return RunOutcome::Failed(unanswered ? rule.unansweredText : rule.refusedText);
    }
    ++record_.resends;
    std::this_thread::sleep_for(timings_.retryPause);
  }
}

RunOutcome UpdateRun::EraseFlash(std::uint32_t address, std::uint32_t length) {
  ui_.SetProgressRange(0, kEraseProgressRange);
  const RunOutcome outcome = SendUntilAcknowledged(
      Command::kErase, timings_.eraseWait, kEraseRetry,
      [&] { return sender_.SendEraseCommand(sender_.ModelByte(), address, length); },
      [this] {
        ui_.SetProgressPos(kEraseProgressSent);
        ui_.SetStatusText(std::string(LoadString(kIdsErasingFlash)));
      });
  if (outcome.IsDone()) ui_.SetProgressPos(kEraseProgressRange);
  return outcome;
}

RunOutcome UpdateRun::WriteImage(std::uint32_t address, std::uint32_t length,
                                 std::int32_t imageId) {
  // A missing image, or a length the image cannot supply, is reported before
  // a single byte is read from it. The bytes are used where they lie.
  const auto image = PlannedImageBytes(imageId, length);
  if (!image || image->empty()) return RunOutcome::Failed(kIdsTransferError);
  const auto imageSize = static_cast<std::int32_t>(image->size());

  ui_.SetProgressRange(0, imageSize);
  std::string transmitText;  // formatted anew for every chunk, in the same storage
  std::int32_t pagedOut = 0;
  for (std::int32_t offset = 0; offset < imageSize;) {
    const std::int32_t chunkLength =
        std::min(static_cast<std::int32_t>(kWriteChunkSize), imageSize - offset);
    // Every copy of a chunk carries the same bytes to the same address, so an
    // answer to any of them speaks for the chunk.
    const RunOutcome outcome = SendUntilAcknowledged(
        Command::kWriteChunk, timings_.writeChunkWait, kChunkRetry,
        [&] {
          return sender_.SendWriteCommand(sender_.ModelByte(), image->data() + offset,
                                          address + static_cast<std::uint32_t>(offset),
                                          static_cast<std::uint32_t>(chunkLength));
        },
        [&] {
          FormatStringInto(transmitText, LoadString(kIdsDataTransmit), {offset, imageSize});
          ui_.SetStatusText(transmitText);
        });
    if (!outcome.IsDone()) return outcome;
    offset += chunkLength;
    ui_.SetProgressPos(offset);
    // Sent and acknowledged: the image need not stay in memory behind the
    // chunk going out.
    if (offset - pagedOut >= kPageOutStep || offset == imageSize) {
      PageOut(image->subspan(static_cast<std::size_t>(pagedOut),
                             static_cast<std::size_t>(offset - pagedOut)));
      pagedOut = offset;
    }
  }
  return RunOutcome::Done();
}

}  // namespace vessa::engine
