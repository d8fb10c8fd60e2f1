/*
 * Forwards each WinmmApi call to the matching system midiIn or midiOut function, supplying the
 * structure sizes and callback kinds the interface leaves out; SystemWinmm hands out one shared
 * instance.
 */
#include "midi/winmm/api.h"

namespace vessa::midi::winmm {
namespace {

class SystemWinmmApi : public WinmmApi {
 public:
  UINT InGetNumDevs() override { return midiInGetNumDevs(); }
  // The wide-character caps calls fill MIDIINCAPSW, so device names come back as WCHAR text.
  MMRESULT InGetDevCaps(UINT device, MIDIINCAPSW* caps) override {
    return midiInGetDevCapsW(device, caps, sizeof *caps);
  }
  MMRESULT InOpen(HMIDIIN* handle, UINT device, InputCallback callback,
                  DWORD_PTR instance) override {
    // CALLBACK_FUNCTION makes the driver call `callback` itself, passing `instance` back; the
    // function pointer travels as a DWORD_PTR.
    return midiInOpen(handle, device, reinterpret_cast<DWORD_PTR>(callback), instance,
                      CALLBACK_FUNCTION);
  }
  MMRESULT InClose(HMIDIIN handle) override { return midiInClose(handle); }
  MMRESULT InPrepareHeader(HMIDIIN handle, MIDIHDR* header) override {
    // Every header call passes sizeof *header, the MIDIHDR size the system expects.
    return midiInPrepareHeader(handle, header, sizeof *header);
  }
  MMRESULT InUnprepareHeader(HMIDIIN handle, MIDIHDR* header) override {
    return midiInUnprepareHeader(handle, header, sizeof *header);
  }
  MMRESULT InAddBuffer(HMIDIIN handle, MIDIHDR* header) override {
    return midiInAddBuffer(handle, header, sizeof *header);
  }
  MMRESULT InStart(HMIDIIN handle) override { return midiInStart(handle); }
  MMRESULT InStop(HMIDIIN handle) override { return midiInStop(handle); }
  MMRESULT InReset(HMIDIIN handle) override { return midiInReset(handle); }

  UINT OutGetNumDevs() override { return midiOutGetNumDevs(); }
  MMRESULT OutGetDevCaps(UINT device, MIDIOUTCAPSW* caps) override {
    return midiOutGetDevCapsW(device, caps, sizeof *caps);
  }
  MMRESULT OutOpen(HMIDIOUT* handle, UINT device, HANDLE doneEvent) override {
    // CALLBACK_EVENT turns the callback argument into the event handle the driver signals;
    // instance data is unused then, so 0 is passed.
    return midiOutOpen(handle, device, reinterpret_cast<DWORD_PTR>(doneEvent), 0, CALLBACK_EVENT);
  }
  MMRESULT OutClose(HMIDIOUT handle) override { return midiOutClose(handle); }
  MMRESULT OutPrepareHeader(HMIDIOUT handle, MIDIHDR* header) override {
    return midiOutPrepareHeader(handle, header, sizeof *header);
  }
  MMRESULT OutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header) override {
    return midiOutUnprepareHeader(handle, header, sizeof *header);
  }
  MMRESULT OutLongMsg(HMIDIOUT handle, MIDIHDR* header) override {
    return midiOutLongMsg(handle, header, sizeof *header);
  }
  MMRESULT OutReset(HMIDIOUT handle) override { return midiOutReset(handle); }
};

}  // namespace

WinmmApi& SystemWinmm() {
  // A function-local static, built on the first call in a thread-safe way and kept for the life of
  // the process.
  static SystemWinmmApi api;
  return api;
}

}  // namespace vessa::midi::winmm
