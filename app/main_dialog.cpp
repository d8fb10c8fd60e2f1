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
#include <vector>

#include "app/about_dialog.h"
#include "app/app_icon.h"
#include "app/dialog_controls.h"
#include "app/dialog_templates.h"
#include "engine/port_preselection.h"
#include "platform/instance_lock.h"
#include "resources/string_table.h"

namespace vessa::app {
namespace {

constexpr unsigned kSystemCommandMask = 0xFFF0;
constexpr int kInitialProgressUpper = 100;

QString LoadQString(int id) {
  const std::string_view text = resources::LoadString(id);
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
  list->setMaxVisibleItems(std::max(1, (area.height() - closedHeight) / rowHeight));
  list->setGeometry(area.x(), area.y(), area.width(), closedHeight);
  return list;
}

// The port names as the driver reports them, kept as bytes so the
// preselection compares exactly what the driver gave. Counted once: each
// count lists the ports afresh, and the indices then opened mean the ports
// of the last one, so every name shown must come from that same count.
template <typename Port>
std::vector<std::string> ListDeviceNames(const Port& port) {
  std::vector<std::string> names;
  const std::uint32_t count = port.GetDeviceCount();
  for (std::uint32_t device = 0; device < count; ++device) {
    names.push_back(port.GetDeviceName(device));
  }
  return names;
}

void FillList(QComboBox& list, const std::vector<std::string>& names, int instanceNumber) {
  list.clear();
  for (const std::string& name : names) list.addItem(QString::fromStdString(name));
  // Adding to an empty box selects its first item; only a match may stay.
  list.setCurrentIndex(engine::PreselectPort(names, instanceNumber));
}

}  // namespace

MainDialog::MainDialog(int instanceNumber, midi::MidiDriver& driver, engine::EngineTimings timings,
                       QWidget* parent)
    : QDialog(parent, kDialogWindowFlags),
      instanceNumber_(instanceNumber),
      context_(std::make_unique<engine::UpdateContext>(*this, driver, timings)),
      icon_(ApplicationIcon()) {
  CreateControls();
  OnInitDialog();
}

MainDialog::~MainDialog() {
  OnDestroy();
  context_.reset();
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
  picture_ = CreateLabel(*this, control_name::kPicture, "", main_template::kPicture, units);
  stepField_ = CreateReadOnlyField(*this, control_name::kStepText, main_template::kStepText, units);

  // Enter is the Execute command wherever the focus is. An auto-default
  // button would take Enter whenever it has the focus, and Exit gets the
  // focus as soon as a run disables Execute.
  for (QPushButton* button : {executeButton_, exitButton_, rescanButton_}) {
    button->setAutoDefault(false);
  }

  connect(executeButton_, &QPushButton::clicked, this, [this] { StartUpdate(); });
  connect(exitButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(rescanButton_, &QPushButton::clicked, this, [this] { RescanDevices(); });
}

// Linux windows have no system menu to extend, so the About item lives in
// the dialog's context menu and on F1.
void MainDialog::CreateSystemMenu() {
  const QString aboutText = LoadQString(resources::kIdsAboutItem);
  if (aboutText.isEmpty()) return;
  auto* about = new QAction(aboutText, this);
  about->setObjectName(control_name::kAboutAction);
  about->setShortcut(QKeySequence(Qt::Key_F1));
  about->setShortcutContext(Qt::WindowShortcut);
  connect(about, &QAction::triggered, this, [this] { OnSysCommand(kIdmAboutBox); });
  addAction(about);
  systemMenu_ = new QMenu(this);
  systemMenu_->addAction(about);
}

void MainDialog::OnInitDialog() {
  CreateSystemMenu();
  setWindowIcon(icon_);
  FillPortLists();
  context_->StartReplyTimer();
  progress_->setRange(0, kInitialProgressUpper);
  progress_->setValue(0);
  setWindowTitle(QString::fromStdString(platform::InstanceName(instanceNumber_)));
  executeButton_->setFocus();
}

void MainDialog::FillPortLists() {
  FillList(*midiOutList_, ListDeviceNames(context_->OutPort()), instanceNumber_);
  FillList(*midiInList_, ListDeviceNames(context_->InPort()), instanceNumber_);
}

void MainDialog::RescanDevices() {
  FillPortLists();
  EnableExecute(true);
}

void MainDialog::StartUpdate() {
  context_->StartUpdate();
}

void MainDialog::OnSysCommand(unsigned commandId) {
  if ((commandId & kSystemCommandMask) != kIdmAboutBox) return;
  AboutDialog about(this);
  about.exec();
}

void MainDialog::done(int result) {
  OnDestroy();
  QDialog::done(result);
}

// The window is going: nothing of the worker may reach it any more. The
// bridge lets a worker blocked in a window call go, an open error box is
// closed, the context wakes a worker waiting for the unit with 255, and the
// worker is joined before anything it uses is released.
void MainDialog::OnDestroy() {
  if (bridge_.Closing()) return;
  bridge_.BeginClosing();
  if (errorBox_) errorBox_->reject();
  context_->OnDestroy();
  context_->JoinWorker();
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OnEnterKey();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Enter is the Execute command even while the button is disabled, so that a
// second Execute during a run is answered rather than ignored. Once a run has
// completed, Execute waits for Rescan Device, and so does Enter.
void MainDialog::OnEnterKey() {
  const bool runGoingOn = context_->UpdateInProgress() || context_->WorkerRunning();
  if (executeButton_->isEnabled() || runGoingOn) StartUpdate();
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
  if (systemMenu_) systemMenu_->exec(event->globalPos());
}

std::int32_t MainDialog::MidiInSelection() {
  return midiInList_->currentIndex();
}

std::int32_t MainDialog::MidiOutSelection() {
  return midiOutList_->currentIndex();
}

QWidget* MainDialog::ControlWidget(engine::Control control) {
  switch (control) {
    case engine::Control::kExecute:
      return executeButton_;
    case engine::Control::kMidiInList:
      return midiInList_;
    case engine::Control::kMidiOutList:
      return midiOutList_;
    case engine::Control::kRescanDevice:
      return rescanButton_;
  }
  return nullptr;
}

void MainDialog::EnableControl(engine::Control control, bool enable) {
  bridge_.Run([this, control, enable] {
    if (QWidget* widget = ControlWidget(control)) widget->setEnabled(enable);
  });
}

void MainDialog::SetStatusText(const std::string& text) {
  bridge_.Run([this, text = QString::fromStdString(text)] { statusField_->setText(text); });
}

void MainDialog::SetStepText(const std::string& text) {
  bridge_.Run([this, text = QString::fromStdString(text)] { stepField_->setText(text); });
}

void MainDialog::ShowError(int stringId) {
  bridge_.Run([this, stringId] { ShowErrorBox(stringId); });
}

void MainDialog::ShowErrorBox(int stringId) {
  QMessageBox box(QMessageBox::Critical, LoadQString(resources::kIdsErrorCaption),
                  LoadQString(stringId), QMessageBox::Ok, this);
  box.setObjectName(control_name::kErrorBox);
  errorBox_ = &box;
  box.exec();
}

void MainDialog::SetProgressRange(std::int32_t lower, std::int32_t upper) {
  bridge_.Run([this, lower, upper] { progress_->setRange(lower, upper); });
}

void MainDialog::SetProgressPos(std::int32_t position) {
  bridge_.Run([this, position] { progress_->setValue(position); });
}

void MainDialog::RestoreControls() {
  bridge_.Run([this] {
    for (const engine::Control control :
         {engine::Control::kMidiInList, engine::Control::kMidiOutList, engine::Control::kExecute,
          engine::Control::kRescanDevice}) {
      ControlWidget(control)->setEnabled(true);
    }
  });
}

void MainDialog::EnableExecute(bool enable) {
  EnableControl(engine::Control::kExecute, enable);
}

}  // namespace vessa::app
