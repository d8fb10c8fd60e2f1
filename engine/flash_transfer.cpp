// Erasing one flash region and writing one image, every command acknowledged
// by the unit before the next goes out.
#include "engine/command_exchange.h"
#include "engine/update_context.h"
#include "engine/update_plan.h"
#include "resources/string_table.h"

namespace vessa::engine {

using namespace resources;

namespace {

constexpr std::int32_t kEraseProgressRange = 10;
constexpr std::int32_t kEraseProgressSent = 1;
// Failures in a row that a command survives: one more ends the operation.
constexpr std::int32_t kEraseFailuresAllowed = 6;
constexpr std::int32_t kChunkFailuresAllowed = 31;

}  // namespace

std::int32_t UpdateContext::EraseFlash(std::uint32_t address, std::uint32_t length) {
  workerUi_.SetProgressRange(0, kEraseProgressRange);
  slot_.StartCommand();
  std::int32_t failures = 0;
  for (;;) {
    const CommandResult erase = Exchange(
        Command::kErase, failures + 1, timings_.eraseWait,
        [&] { return sender_.SendEraseCommand(sender_.ModelByte(), address, length); },
        [this] {
          workerUi_.SetProgressPos(kEraseProgressSent);
          workerUi_.SetStatusText(std::string(LoadString(kIdsErasingFlash)));
        });
    if (erase.outcome == CommandOutcome::kClosing) return kEngineFailed;
    // A missing answer is never followed by a re-send.
    if (erase.Unanswered()) return Report(kIdsTimeOut3);
    if (erase.answer.status == protocol::kStatusSuccess) {
      workerUi_.SetProgressPos(kEraseProgressRange);
      return kEngineOk;
    }
    if (failures >= kEraseFailuresAllowed) return Report(kIdsTransferError);
    ++failures;
    Pause(timings_.retryPause);
  }
}

std::int32_t UpdateContext::WriteImage(std::uint32_t address, std::uint32_t length,
                                       std::int32_t imageId) {
  // A missing image, or a length the image cannot supply, is reported before
  // a single byte is read from it.
  const auto bytes = PlannedImageBytes(imageId, length);
  if (!bytes || bytes->empty()) return Report(kIdsTransferError);
  CurrentImage = *bytes;
  CurrentImageSize = static_cast<std::int32_t>(bytes->size());

  workerUi_.SetProgressRange(0, CurrentImageSize);
  std::int32_t offset = 0;
  std::int32_t chunkLength = kWriteChunkSize;
  std::int32_t failures = 0;
  slot_.StartCommand();
  for (;;) {
    if (offset + chunkLength > CurrentImageSize) chunkLength = CurrentImageSize - offset;
    const CommandResult write = Exchange(
        Command::kWriteChunk, failures + 1, timings_.writeChunkWait,
        [&] {
          return sender_.SendWriteCommand(sender_.ModelByte(), CurrentImage.data() + offset,
                                          address + static_cast<std::uint32_t>(offset),
                                          static_cast<std::uint32_t>(chunkLength));
        },
        [&] {
          workerUi_.SetStatusText(
              FormatString(LoadString(kIdsDataTransmit), {offset, CurrentImageSize}));
        });
    if (write.outcome == CommandOutcome::kClosing) return kEngineFailed;
    // Every copy of a chunk carries the same bytes to the same address, so an
    // answer to any of them speaks for the chunk.
    if (write.Succeeded()) {
      failures = 0;
      offset += chunkLength;
      workerUi_.SetProgressPos(offset);
      if (offset >= CurrentImageSize) return kEngineOk;
      slot_.StartCommand();
      continue;
    }
    if (failures >= kChunkFailuresAllowed) {
      return Report(write.Unanswered() ? kIdsTimeOut2 : kIdsTransferError);
    }
    ++failures;
    Pause(timings_.retryPause);
  }
}

}  // namespace vessa::engine
