#pragma once
// Every WinMM call the backend makes goes through this table: the system's
// own functions, or a test's stand-in driver that plays the device's part.

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

namespace vessa::midi::winmm {

// The driver calls this on a thread of its own with each buffer it hands
// back (MIM_LONGDATA) and the rest of its news.
using InputCallback = void(CALLBACK*)(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                      DWORD_PTR param2);

class WinmmApi {
 public:
  virtual ~WinmmApi() = default;

  virtual UINT InGetNumDevs() = 0;
  virtual MMRESULT InGetDevCaps(UINT device, MIDIINCAPSW* caps) = 0;
  // Opens with a function callback: `callback` gets `instance` back.
  virtual MMRESULT InOpen(HMIDIIN* handle, UINT device, InputCallback callback,
                          DWORD_PTR instance) = 0;
  virtual MMRESULT InClose(HMIDIIN handle) = 0;
  virtual MMRESULT InPrepareHeader(HMIDIIN handle, MIDIHDR* header) = 0;
  virtual MMRESULT InUnprepareHeader(HMIDIIN handle, MIDIHDR* header) = 0;
  virtual MMRESULT InAddBuffer(HMIDIIN handle, MIDIHDR* header) = 0;
  virtual MMRESULT InStart(HMIDIIN handle) = 0;
  virtual MMRESULT InStop(HMIDIIN handle) = 0;
  virtual MMRESULT InReset(HMIDIIN handle) = 0;

  virtual UINT OutGetNumDevs() = 0;
  virtual MMRESULT OutGetDevCaps(UINT device, MIDIOUTCAPSW* caps) = 0;
  // Opens with an event the driver signals whenever it is done with a buffer.
  virtual MMRESULT OutOpen(HMIDIOUT* handle, UINT device, HANDLE doneEvent) = 0;
  virtual MMRESULT OutClose(HMIDIOUT handle) = 0;
  virtual MMRESULT OutPrepareHeader(HMIDIOUT handle, MIDIHDR* header) = 0;
  virtual MMRESULT OutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header) = 0;
  virtual MMRESULT OutLongMsg(HMIDIOUT handle, MIDIHDR* header) = 0;
  virtual MMRESULT OutReset(HMIDIOUT handle) = 0;
};

// The system's WinMM.
WinmmApi& SystemWinmm();

}  // namespace vessa::midi::winmm
