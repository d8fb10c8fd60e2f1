#pragma once
// Error boxes as a test sees them: what the box showed, then dismissed with
// OK from inside its own event loop.

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <functional>

namespace vessa::app::testing {

struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

inline std::function<void(QWidget&)> RecordAndDismiss(SeenBox& seen) {
  return [&seen](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    if (box == nullptr) return;
    seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
    box->button(QMessageBox::Ok)->click();
  };
}

}  // namespace vessa::app::testing
