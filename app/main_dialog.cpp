/*
 * Implements the main dialog's view in Qt: controls are built from main_template in dialog units,
 * the window is tiled by instance number, and a MainDialogLogic gets the dialog as its view and UI
 * thread. Buttons, Enter, F1 and closing go to the logic, which calls back through the view
 * methods, each mapping a DialogControl to its widget. The constructor needs its order: controls,
 * placement, logic, then OnInitDialog.
 */
#include "app/main_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <string_view>

#include "app/about_dialog.h"
#include "app/app_icon.h"
#include "app/dialog_controls.h"
#include "app/dialog_templates.h"
#include "app/logic/window_placement.h"
#include "resources/string_table.h"

namespace vessa::app {
namespace {

// Keeps bits 4 to 15 of a command id, so ids differing only in their low four bits match the same
// command.
constexpr unsigned kSystemCommandMask = 0xFFF0;

// The explicit length means the view need not end in a null byte.
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QComboBox* CreatePortList(QWidget& parent, const char* name, const DialogRect& rect,
                          const DialogUnits& units) {
  auto* list = new QComboBox(&parent);
  list->setObjectName(name);
  list->setEditable(false);
  // The template's height includes the opened list; the closed box keeps the
  // style's own height and the rest becomes visible list rows.
  const QRect area = units.ToPixels(rect);
  const int closedHeight = list->sizeHint().height();
  const int rowHeight = list->fontMetrics().height();
  // Say 115 units are 230 pixels, the closed box 24 and a row 16: (230 - 24) / 16 gives 12 rows;
  // at least one is kept.
  list->setMaxVisibleItems(std::max(1, (area.height() - closedHeight) / rowHeight));
  list->setGeometry(area.x(), area.y(), area.width(), closedHeight);
  return list;
}

}  // namespace

MainDialog::MainDialog(int instanceNumber, midi::MidiDriver& driver, engine::EngineTimings timings,
                       QWidget* parent)
    : QDialog(parent, kDialogWindowFlags), icon_(ApplicationIcon()) {
  // Before placement, so the frame size read there reflects setFixedSize, and before the logic,
  // which calls the view methods on these widgets.
  CreateControls();
  PlaceOnScreen(instanceNumber);
  logic_ = std::make_unique<MainDialogLogic>(*this, instanceNumber, driver, timings);
  OnInitDialog();
}

MainDialog::~MainDialog() {
  // Released in the body, before the other members and the child widgets go, so the logic's
  // teardown joins the worker while everything it reaches still exists.
  logic_.reset();
}

void MainDialog::CreateControls() {
  setFont(DialogFont());
  const DialogUnits units = DialogUnits::ForFont(font());
  setFixedSize(units.ToPixels(main_template::kWidth, main_template::kHeight));

  // Created in template order, which is also the tab order.
  executeButton_ =
      CreateButton(*this, control_name::kOk, "Execute", main_template::kExecute, units);
  executeButton_->setDefault(true);
  exitButton_ = CreateButton(*this, control_name::kCancel, "Exit", main_template::kExit, units);
  CreateLabel(*this, control_name::kMidiInLabel, "MIDI IN", main_template::kMidiInLabel, units);
  CreateLabel(*this, control_name::kMidiOutLabel, "MIDI OUT", main_template::kMidiOutLabel, units);
  midiInList_ = CreatePortList(*this, control_name::kMidiInList, main_template::kMidiInList, units);
  midiOutList_ =
      CreatePortList(*this, control_name::kMidiOutList, main_template::kMidiOutList, units);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(control_name::kProgress);
  progress_->setTextVisible(false);
  progress_->setGeometry(units.ToPixels(main_template::kProgress));
  statusField_ =
      CreateReadOnlyField(*this, control_name::kStatusText, main_template::kStatusText, units);
  rescanButton_ = CreateButton(*this, control_name::kRescanDevice, "Rescan Device",
                               main_template::kRescanDevice, units);
  CreateLabel(*this, control_name::kPicture, "", main_template::kPicture, units);
  stepField_ = CreateReadOnlyField(*this, control_name::kStepText, main_template::kStepText, units);

  // Enter is the Execute command wherever the focus is. An auto-default
  // button would take Enter whenever it has the focus, and Exit gets the
  // focus as soon as a run disables Execute.
  for (QPushButton* button : {executeButton_, exitButton_, rescanButton_}) {
    button->setAutoDefault(false);
  }

  // logic_ is read when clicked, not when connected; no click is served before the constructor has
  // made it.
  connect(executeButton_, &QPushButton::clicked, this, [this] { logic_->StartUpdate(); });
  connect(exitButton_, &QPushButton::clicked, this, [this] { logic_->Exit(); });
  connect(rescanButton_, &QPushButton::clicked, this, [this] { logic_->RescanDevices(); });
}

// The copy's own place on the screen it opens on, so that copies side by
// side tile the screen instead of opening on top of each other. A window
// that has been moved is not centred again when it is shown.
void MainDialog::PlaceOnScreen(int instanceNumber) {
  // The area leaves out panels and docks, and its origin is kept, so a copy on a second screen
  // stays within it.
  const QRect area = screen()->availableGeometry();
  const QSize frame = frameGeometry().size();
  const WindowPlace place =
      PlaceWindow(instanceNumber, {area.x(), area.y(), area.width(), area.height()},
                  {frame.width(), frame.height()});
  move(place.x, place.y);
}

// Linux windows have no system menu to extend, so the About item lives in
// the dialog's context menu and on F1.
void MainDialog::CreateSystemMenu() {
  const std::string_view aboutText = resources::LoadString(resources::kIdsAboutItem);
  // Without the string no action, F1 shortcut or menu is made, and systemMenu_ stays null so
  // right-clicks show nothing.
  if (aboutText.empty()) return;
  auto* about = new QAction(ToQString(aboutText), this);
  about->setObjectName(control_name::kAboutAction);
  about->setShortcut(QKeySequence(Qt::Key_F1));
  about->setShortcutContext(Qt::WindowShortcut);
  connect(about, &QAction::triggered, this, [this] { OnSysCommand(kIdmAboutBox); });
  // Added to the dialog itself, so F1 works from any control with the menu closed.
  addAction(about);
  systemMenu_ = new QMenu(this);
  systemMenu_->addAction(about);
}

void MainDialog::OnInitDialog() {
  CreateSystemMenu();
  setWindowIcon(icon_);
  logic_->OnInitDialog();
  // Last, so the dialog opens with Execute focused.
  executeButton_->setFocus();
}

void MainDialog::OnSysCommand(unsigned commandId) {
  if ((commandId & kSystemCommandMask) != kIdmAboutBox) return;
  // exec blocks, serving events, until the box closes.
  AboutDialog about(this);
  about.exec();
}

void MainDialog::done(int result) {
  // Escape, the close box and EndDialog all reach done through reject, so teardown happens before
  // the dialog closes. OnDestroy acts once: after Exit has torn down, the call made here by
  // EndDialog does nothing.
  logic_->OnDestroy();
  QDialog::done(result);
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
  // Return and keypad Enter both go to the logic and stop here, so the base class's default-button
  // handling never sees them.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    logic_->OnEnterKey();
    return;
  }
  QDialog::keyPressEvent(event);
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
  if (systemMenu_) systemMenu_->exec(event->globalPos());
}

QWidget* MainDialog::ControlWidget(DialogControl control) {
  switch (control) {
    case DialogControl::kExecute:
      return executeButton_;
    case DialogControl::kMidiInList:
      return midiInList_;
    case DialogControl::kMidiOutList:
      return midiOutList_;
    case DialogControl::kRescanDevice:
      return rescanButton_;
    case DialogControl::kStatusText:
      return statusField_;
    case DialogControl::kStepText:
      return stepField_;
  }
  return nullptr;
}

QComboBox* MainDialog::PortList(DialogControl list) {
  // Null for a control that is not a combo box, so list methods do nothing for it and
  // SelectedIndex answers -1.
  return qobject_cast<QComboBox*>(ControlWidget(list));
}

void MainDialog::SetTitle(const std::string& text) {
  setWindowTitle(ToQString(text));
}

void MainDialog::SetText(DialogControl control, const std::string& text) {
  // Only the status and step fields are line edits; other controls are ignored.
  if (auto* field = qobject_cast<QLineEdit*>(ControlWidget(control)))
    field->setText(ToQString(text));
}

void MainDialog::SetEnabled(DialogControl control, bool enabled) {
  if (QWidget* widget = ControlWidget(control)) widget->setEnabled(enabled);
}

void MainDialog::FillList(DialogControl list, const std::vector<std::string>& items) {
  QComboBox* box = PortList(list);
  if (box == nullptr) return;
  box->clear();
  for (const std::string& item : items) box->addItem(ToQString(item));
  // Adding to an empty box selects its first item; the logic selects.
  box->setCurrentIndex(-1);
}

void MainDialog::SelectIndex(DialogControl list, std::int32_t index) {
  if (QComboBox* box = PortList(list)) box->setCurrentIndex(index);
}

std::int32_t MainDialog::SelectedIndex(DialogControl list) {
  QComboBox* box = PortList(list);
  return box != nullptr ? box->currentIndex() : -1;
}

void MainDialog::SetProgressRange(std::int32_t lower, std::int32_t upper) {
  progress_->setRange(lower, upper);
}

void MainDialog::SetProgressPos(std::int32_t position) {
  progress_->setValue(position);
}

void MainDialog::ShowErrorBox(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, ToQString(caption), ToQString(text), QMessageBox::Ok,
                  this);
  box.setObjectName(control_name::kErrorBox);
  // errorBox_ points at the stack box while exec runs its event loop, so a CloseErrorBox served in
  // that loop rejects it and exec returns.
  errorBox_ = &box;
  box.exec();
}

void MainDialog::CloseErrorBox() {
  if (errorBox_) errorBox_->reject();
}

void MainDialog::EndDialog() {
  reject();
}

void MainDialog::PostToUiThread(std::function<void()> call) {
  // Both UiThread operations are handed to uiThread_, whose queue the bridge posts to.
  uiThread_.PostToUiThread(std::move(call));
}

bool MainDialog::OnUiThread() const {
  return uiThread_.OnUiThread();
}

}  // namespace vessa::app
