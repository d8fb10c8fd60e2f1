#include "tests/windows/fake_winmm.h"

#include <algorithm>
#include <cstring>

namespace vessa::midi::winmm::testing {
namespace {

// A buffer is handed back as soon as this byte lands in it, so each message ends its own buffer.
constexpr std::uint8_t kSysExEnd = 0xF7;
// Set while the fake's callback runs on this thread.
thread_local bool inCallback = false;
// Every open gets the same handle value, which is only passed back to the callback.
const HMIDIIN kInHandle = reinterpret_cast<HMIDIIN>(0x1);
const HMIDIOUT kOutHandle = reinterpret_cast<HMIDIOUT>(0x2);

// An index past the list answers MMSYSERR_BADDEVICEID; an empty entry answers MMSYSERR_NODRIVER.
// The caps are zeroed first, so a name shorter than szPname ends with a zero.
template <typename DevCaps>
MMRESULT FillCaps(const std::vector<std::optional<std::wstring>>& devices, UINT device,
                  DevCaps* caps) {
  if (device >= devices.size()) return MMSYSERR_BADDEVICEID;
  if (!devices[device]) return MMSYSERR_NODRIVER;
  *caps = DevCaps{};
  const std::wstring& name = *devices[device];
  // A full-length name fills szPname with no terminator.
  std::copy_n(name.begin(), std::min(name.size(), std::size(caps->szPname)), caps->szPname);
  return MMSYSERR_NOERROR;
}

}  // namespace

void FakeWinmm::Called(const std::string& name) {
  std::lock_guard lock(mutex_);
  calls_.push_back(name);
  // A call made by the code inside the callback still runs, but it is also listed as a violation.
  if (inCallback) violations_.push_back(name + " from inside the callback");
}

int FakeWinmm::Calls(const std::string& name) {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), name));
}

std::vector<std::string> FakeWinmm::Violations() {
  std::lock_guard lock(mutex_);
  return violations_;
}

std::size_t FakeWinmm::QueuedBuffers() {
  std::lock_guard lock(mutex_);
  return queued_.size();
}

// Runs without mutex_ held: a call made from inside the callback locks mutex_ again in Called,
// which would deadlock otherwise.
void FakeWinmm::HandBack(MIDIHDR* header) {
  header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
  inCallback = true;
  callback_(kInHandle, MIM_LONGDATA, instance_, reinterpret_cast<DWORD_PTR>(header), 0);
  inCallback = false;
}

std::size_t FakeWinmm::DeviceSends(const std::vector<std::uint8_t>& bytes) {
  std::size_t next = 0;
  while (next < bytes.size()) {
    MIDIHDR* header = nullptr;
    {
      std::lock_guard lock(mutex_);
      // The return is the count of bytes lost. For example, a 10-byte message with two 4-byte
      // buffers queued fills both and returns 2.
      if (!started_ || queued_.empty()) return bytes.size() - next;  // nowhere to go: lost
      header = queued_.front();
    }
    // Fills the buffer until it is full or the message ends.
    while (next < bytes.size() && header->dwBytesRecorded < header->dwBufferLength) {
      const std::uint8_t byte = bytes[next++];
      header->lpData[header->dwBytesRecorded++] = static_cast<char>(byte);
      if (byte == kSysExEnd) break;
    }
    {
      std::lock_guard lock(mutex_);
      // Removed before the hand-back, so a callback that adds the buffer again puts it at the back
      // of the queue.
      queued_.pop_front();
    }
    HandBack(header);
  }
  return 0;
}

UINT FakeWinmm::InGetNumDevs() {
  Called("midiInGetNumDevs");
  return static_cast<UINT>(inputs.size());
}

MMRESULT FakeWinmm::InGetDevCaps(UINT device, MIDIINCAPSW* caps) {
  Called("midiInGetDevCaps");
  return FillCaps(inputs, device, caps);
}

MMRESULT FakeWinmm::InOpen(HMIDIIN* handle, UINT device, InputCallback callback,
                           DWORD_PTR instance) {
  Called("midiInOpen");
  // Only the index is checked, so an empty caps entry can still be opened.
  if (device >= inputs.size()) return MMSYSERR_BADDEVICEID;
  std::lock_guard lock(mutex_);
  callback_ = callback;
  instance_ = instance;
  *handle = kInHandle;
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::InClose(HMIDIIN) {
  Called("midiInClose");
  std::lock_guard lock(mutex_);
  // Closing is refused while any added buffer has not been handed back.
  if (!queued_.empty()) {
    violations_.push_back("midiInClose while the driver holds a buffer");
    return MIDIERR_STILLPLAYING;
  }
  callback_ = nullptr;
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::InPrepareHeader(HMIDIIN, MIDIHDR* header) {
  Called("midiInPrepareHeader");
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::InUnprepareHeader(HMIDIIN, MIDIHDR* header) {
  Called("midiInUnprepareHeader");
  std::lock_guard lock(mutex_);
  if (std::find(queued_.begin(), queued_.end(), header) != queued_.end()) {
    violations_.push_back("midiInUnprepareHeader on a buffer the driver holds");
    return MIDIERR_STILLPLAYING;
  }
  header->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::InAddBuffer(HMIDIIN, MIDIHDR* header) {
  Called("midiInAddBuffer");
  if ((header->dwFlags & MHDR_PREPARED) == 0) return MIDIERR_UNPREPARED;
  std::lock_guard lock(mutex_);
  header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
  // Each fill starts at the buffer's beginning, even when it is added again after use.
  header->dwBytesRecorded = 0;
  queued_.push_back(header);
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::InStart(HMIDIIN) {
  Called("midiInStart");
  std::lock_guard lock(mutex_);
  started_ = true;
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::InStop(HMIDIIN) {
  Called("midiInStop");
  std::lock_guard lock(mutex_);
  started_ = false;
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::InReset(HMIDIIN) {
  Called("midiInReset");
  std::deque<MIDIHDR*> returned;
  {
    std::lock_guard lock(mutex_);
    started_ = false;
    returned.swap(queued_);
    // keepBufferOnReset leaves the front buffer with the driver, so a later close or unprepare of
    // it is refused.
    if (keepBufferOnReset && !returned.empty()) {
      queued_.push_back(returned.front());
      returned.pop_front();
    }
  }
  for (MIDIHDR* header : returned) HandBack(header);  // empty, as a reset returns them
  return MMSYSERR_NOERROR;
}

UINT FakeWinmm::OutGetNumDevs() {
  Called("midiOutGetNumDevs");
  return static_cast<UINT>(outputs.size());
}

MMRESULT FakeWinmm::OutGetDevCaps(UINT device, MIDIOUTCAPSW* caps) {
  Called("midiOutGetDevCaps");
  return FillCaps(outputs, device, caps);
}

MMRESULT FakeWinmm::OutOpen(HMIDIOUT* handle, UINT device, HANDLE doneEvent) {
  Called("midiOutOpen");
  if (device >= outputs.size()) return MMSYSERR_BADDEVICEID;
  std::lock_guard lock(mutex_);
  doneEvent_ = doneEvent;
  *handle = kOutHandle;
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::OutClose(HMIDIOUT) {
  Called("midiOutClose");
  std::lock_guard lock(mutex_);
  // A close is refused while the last long message is not marked done.
  if (outgoing_ != nullptr && (outgoing_->dwFlags & MHDR_DONE) == 0) {
    return MIDIERR_STILLPLAYING;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::OutPrepareHeader(HMIDIOUT, MIDIHDR* header) {
  Called("midiOutPrepareHeader");
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::OutUnprepareHeader(HMIDIOUT, MIDIHDR* header) {
  Called("midiOutUnprepareHeader");
  if ((header->dwFlags & MHDR_DONE) == 0) {
    std::lock_guard lock(mutex_);
    violations_.push_back("midiOutUnprepareHeader on a buffer the driver holds");
    return MIDIERR_STILLPLAYING;
  }
  header->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::OutLongMsg(HMIDIOUT, MIDIHDR* header) {
  Called("midiOutLongMsg");
  if ((header->dwFlags & MHDR_PREPARED) == 0) return MIDIERR_UNPREPARED;
  std::lock_guard lock(mutex_);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(header->lpData);
  // The whole dwBufferLength is recorded, not a byte count.
  sent.emplace_back(bytes, bytes + header->dwBufferLength);
  outgoing_ = header;
  header->dwFlags &= ~MHDR_DONE;
  // Any other `finish` leaves the buffer pending until OutReset, and kNeverEvenOnReset leaves it
  // pending even then.
  if (finish == Finish::kAtOnce) {
    header->dwFlags |= MHDR_DONE;
    SetEvent(doneEvent_);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT FakeWinmm::OutReset(HMIDIOUT) {
  Called("midiOutReset");
  std::lock_guard lock(mutex_);
  if (outgoing_ != nullptr && finish != Finish::kNeverEvenOnReset) {
    outgoing_->dwFlags |= MHDR_DONE;
    SetEvent(doneEvent_);
  }
  return MMSYSERR_NOERROR;
}

}  // namespace vessa::midi::winmm::testing
