#include "app/qt_ui_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <utility>

#include "app/tsan_hints.h"

namespace vessa::app {
namespace {

const QEvent::Type kCallEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Our own event rather than a queued functor: it is made by the poster and
// read and freed only by the UI thread, so the one hand-off through Qt's
// queue is all the sanitizer needs to be told about.
class CallEvent : public QEvent {
 public:
  explicit CallEvent(std::function<void()> call) : QEvent(kCallEventType), call_(std::move(call)) {}
  // Also freed unread when the receiver goes first.
  ~CallEvent() override { TsanAcquire(this); }
  void Run() { call_(); }

 private:
  std::function<void()> call_;
};

}  // namespace

QtUiThread::QtUiThread() = default;

QtUiThread::~QtUiThread() = default;

bool QtUiThread::Receiver::event(QEvent* event) {
  // Before the first look at it: the event may come from another thread.
  TsanAcquire(event);
  if (event->type() != kCallEventType) return QObject::event(event);
  static_cast<CallEvent*>(event)->Run();
  return true;
}

void QtUiThread::PostToUiThread(std::function<void()> call) {
  auto* event = new CallEvent(std::move(call));
  TsanRelease(event);
  QCoreApplication::postEvent(&receiver_, event);
}

bool QtUiThread::OnUiThread() const {
  return QThread::currentThread() == receiver_.thread();
}

}  // namespace vessa::app
