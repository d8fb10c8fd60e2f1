#pragma once
// The main dialog's three states, told by the controls enabled in each. Exit
// is enabled in all of them.
//
//   Ready      the lists, Execute, Rescan Device   no run going on
//   Running    none of them                        a run going on
//   Completed  the lists, Rescan Device            a run has completed;
//                                                  Execute waits for Rescan

namespace vessa::app {

enum class DialogState { kReady, kRunning, kCompleted };

}  // namespace vessa::app
