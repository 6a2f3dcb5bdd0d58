/*
 * Builds the delete-aircraft dialog around an integer field starting at "0" and checks the field
 * on OK and on F3 before closing with mrOK. When TextToInt of the field tests false, kAskAgain is
 * shown, the field is selected and the dialog stays open.
 */
#include "console/TDeleteAircraftForm.h"

#include "console/FormLook.h"
#include "controls/TmoxEdit.h"
#include "controls/moxConvert.h"
#include "platform/TMessageSeam.h"

#include <QPushButton>

namespace corvandel {

TDeleteAircraftForm* DeleteAircraftForm = nullptr;

TDeleteAircraftForm::TDeleteAircraftForm(QWidget* owner)
    : TCommandDialog(owner, QStringLiteral("Delete Aircraft"), 120, 92, Qt::Key_F3, mrOK) {
  IDEdit = new TmoxEdit(this);
  IDEdit->setGeometry(8, 24, 104, 28);
  IDEdit->SetDataType(moxInteger);
  IDEdit->setFont(DialogFieldFont());
  IDEdit->SetColor(Qt::yellow);
  IDEdit->setText(QStringLiteral("0"));
  IDEdit->SetValue(QStringLiteral("0"));
  IDLabel = MakeFieldLabel(QStringLiteral("Aircraft &ID:"), IDEdit, 8, 6, 104);
  OKButton = MakeOKButton(8, 60, 50, 25);
  connect(OKButton, &QPushButton::clicked, this, &TDeleteAircraftForm::OKButtonClick);
  CancelButton = MakeCancelButton(62, 60, 50, 25);
  IDEdit->setFocus();
}

void TDeleteAircraftForm::OKButtonClick() {
  if (!TextToInt(IDEdit->text())) {
    Messages().ShowMessage(kAskAgain);
    IDEdit->setFocus();
    IDEdit->selectAll();
    return;
  }
  done(mrOK);
}

bool TDeleteAircraftForm::FormKeyDown(int key) {
  if (key != Qt::Key_F3) return false;
  // F3 goes through the same check as OK instead of the base class closing the dialog at once with
  // mrOK.
  OKButtonClick();
  return true;
}

void TDeleteAircraftForm::CancelButtonClick() {
  done(mrCancel);
}

}  // namespace corvandel
