/*
 * Builds a fixed-size About box whose controls are placed from about_template in dialog units of
 * the dialog font, then fills the name field in OnInitDialog; OK, the default button, accepts the
 * dialog.
 */
#include "app/about_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/app_icon.h"
#include "app/dialog_controls.h"
#include "app/dialog_templates.h"
#include "platform/instance_lock.h"

namespace vessa::app {
namespace {

constexpr const char* kCaption = "About Vessa Series Updater";
constexpr const char* kCopyrightLine = "Copyright (C) ORVANE. All rights reserved.";
constexpr int kIconPixels = 32;

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent, kDialogWindowFlags) {
  setFont(DialogFont());
  const DialogUnits units = DialogUnits::ForFont(font());
  setWindowTitle(kCaption);
  // With an average character width of 8 pixels, the 235-unit width comes to about 470 pixels,
  // since a horizontal unit is a quarter of that width.
  setFixedSize(units.ToPixels(about_template::kWidth, about_template::kHeight));

  // Created in template order, which is also the tab order.
  QLabel* icon = CreateLabel(*this, control_name::kAboutIcon, "", about_template::kIcon, units);
  icon->setPixmap(ApplicationIcon().pixmap(kIconPixels, kIconPixels));
  icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  CreateLabel(*this, control_name::kCopyright, kCopyrightLine, about_template::kCopyright, units);
  okButton_ = CreateButton(*this, control_name::kOk, "OK", about_template::kOk, units);
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  nameField_ =
      CreateReadOnlyField(*this, control_name::kAboutNameText, about_template::kNameText, units);

  // Runs last, as it writes to nameField_ and okButton_, which are null until created above.
  OnInitDialog();
}

void AboutDialog::OnInitDialog() {
  // The box names the product, never the running instance.
  nameField_->setText(platform::kUpdaterName);
  // Shows the start of the name when it is wider than the field.
  nameField_->setCursorPosition(0);
  okButton_->setFocus();
}

}  // namespace vessa::app
