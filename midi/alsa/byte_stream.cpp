/*
 * Holds the byte plumbing that needs no ALSA. FdSource and FdSink wrap non-blocking descriptors:
 * they retry on EINTR, turn EAGAIN into 0 and turn end of stream or other errors into -1. WriteAll
 * pushes bytes through any ByteSink against one deadline, waiting for room whenever the sink takes
 * nothing, then drains with the time left. ByteStreamReader runs a thread that polls the source's
 * descriptors plus an eventfd, and feeds each chunk it reads to a SysExFramer that lives for one
 * run of the thread.
 */
#include "midi/alsa/byte_stream.h"

#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

namespace vessa::midi::alsa {
namespace {

// One read per wake-up keeps Stop prompt even under a steady stream.
constexpr std::size_t kReadChunk = 1024;

// poll reports these in revents whether they were asked for or not, so they are checked without
// being requested.
constexpr short kHangUp = POLLERR | POLLHUP | POLLNVAL;

// Rounds up so that a fraction of a millisecond left still waits, rather
// than spinning on zero-length waits.
std::chrono::milliseconds Remaining(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

}  // namespace

std::vector<pollfd> FdSource::PollDescriptors() {
  return {pollfd{fd_, POLLIN, 0}};
}

long FdSource::Read(std::uint8_t* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, size);
    if (got > 0) return got;
    if (got == 0) return -1;  // end of stream
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
}

long FdSink::Write(const std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t taken = ::write(fd_, data, size);
    if (taken >= 0) return taken;
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
}

Result WaitForRoom(std::span<pollfd> descriptors, std::chrono::milliseconds limit) {
  const int ready = ::poll(descriptors.data(), descriptors.size(), static_cast<int>(limit.count()));
  // A signal that cut the wait short counts as kOk, so the caller loops and checks its own
  // deadline again.
  if (ready < 0) return errno == EINTR ? Result::kOk : Result::kFailed;
  const bool hungUp = std::any_of(descriptors.begin(), descriptors.end(),
                                  [](const pollfd& d) { return (d.revents & kHangUp) != 0; });
  return hungUp ? Result::kFailed : Result::kOk;
}

Result FdSink::WaitWritable(std::chrono::milliseconds limit) {
  pollfd descriptor{fd_, POLLOUT, 0};
  return WaitForRoom({&descriptor, 1}, limit);
}

Result FdSink::Drain(std::chrono::milliseconds limit) {
  // Not a terminal (ioctl fails): the kernel has the bytes, nothing to wait for.
  const bool drained = PollUntil(
      [this] {
        int queued = 0;
        // TIOCOUTQ reports the bytes still queued for output; the wait ends once that count is
        // zero.
        return ::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0;
      },
      limit);
  return drained ? Result::kOk : Result::kTimedOut;
}

Result WriteAll(ByteSink& sink, std::span<const std::uint8_t> bytes,
                std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const long taken = sink.Write(bytes.data() + offset, bytes.size() - offset);
    if (taken < 0) return Result::kFailed;
    if (taken > 0) {
      offset += static_cast<std::size_t>(taken);
      continue;
    }
    const auto left = Remaining(deadline);
    // A WaitWritable time-out returns kOk and loops back here; the next Remaining is then zero or
    // less and ends the write with kTimedOut.
    if (left <= std::chrono::milliseconds::zero()) return Result::kTimedOut;
    if (const Result waited = sink.WaitWritable(left); waited != Result::kOk) return waited;
  }
  // Once the deadline has passed, Drain gets zero; PollUntil still asks once, so an already
  // drained sink succeeds.
  return sink.Drain(std::max(Remaining(deadline), std::chrono::milliseconds::zero()));
}

ByteStreamReader::ByteStreamReader(ByteSource& source, MessageSink sink)
    : source_(source), sink_(std::move(sink)) {}

ByteStreamReader::~ByteStreamReader() {
  Stop();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

Result ByteStreamReader::Start() {
  // A second Start while the thread runs does nothing and reports success.
  if (thread_.joinable()) return Result::kOk;
  // The eventfd is made once and reused across Stop and Start; only the destructor closes it.
  if (wakeFd_ < 0) wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return Result::kFailed;
  try {
    thread_ = std::thread(&ByteStreamReader::Run, this);
  } catch (const std::system_error&) {
    return Result::kFailed;
  }
  return Result::kOk;
}

void ByteStreamReader::Stop() {
  if (!thread_.joinable()) return;
  const std::uint64_t wake = 1;
  // Adding to the eventfd counter makes it readable, which ends the reader's poll through the
  // descriptor at wakeIndex.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &wake, sizeof wake);
  thread_.join();
  // Clear the wake-up so that the next Start does not end at once.
  std::uint64_t cleared = 0;
  [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &cleared, sizeof cleared);
}

void ByteStreamReader::Run() {
  SysExFramer framer(sink_);
  std::vector<pollfd> descriptors = source_.PollDescriptors();
  // The wake descriptor goes after all source descriptors, so indices below wakeIndex are the
  // source's.
  const std::size_t wakeIndex = descriptors.size();
  descriptors.push_back(pollfd{wakeFd_, POLLIN, 0});
  std::array<std::uint8_t, kReadChunk> buffer{};

  for (;;) {
    if (::poll(descriptors.data(), descriptors.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake descriptor is checked before input, so Stop ends the thread even while bytes are
    // pending.
    if (descriptors[wakeIndex].revents != 0) return;
    short events = 0;
    for (std::size_t i = 0; i < wakeIndex; ++i) events |= descriptors[i].revents;
    // Returning to poll here avoids a read when none of the source's descriptors reported
    // anything.
    if (events == 0) continue;

    const long got = source_.Read(buffer.data(), buffer.size());
    if (got < 0) return;
    // A hang-up with nothing to read would wake poll for ever: the device is gone.
    if (got == 0 && (events & kHangUp) != 0) return;
    // A read of 0 with no hang-up hands the framer an empty span.
    framer.Feed(std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
}

}  // namespace vessa::midi::alsa
