#pragma once
// The UI thread as Qt runs it: calls are posted through Qt's event queue to
// an object living on the thread that made this one.

#include <QObject>

#include "app/logic/ui_thread.h"

namespace vessa::app {

class QtUiThread : public UiThread {
 public:
  // Construct on the UI thread. Calls still queued when this goes are
  // dropped unrun.
  QtUiThread();
  QtUiThread(const QtUiThread&) = delete;
  QtUiThread& operator=(const QtUiThread&) = delete;
  ~QtUiThread() override;

  void PostToUiThread(std::function<void()> call) override;
  bool OnUiThread() const override;

 private:
  class Receiver : public QObject {
   public:
    bool event(QEvent* event) override;
  };

  Receiver receiver_;
};

}  // namespace vessa::app
