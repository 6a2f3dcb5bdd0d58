#include "console/TDeleteAircraftForm.h"

#include "console/FormLook.h"
#include "controls/TmoxEdit.h"

#include <QPushButton>

namespace corvandel {

TDeleteAircraftForm* DeleteAircraftForm = nullptr;

TDeleteAircraftForm::TDeleteAircraftForm(QWidget* owner)
    : TCommandDialog(owner, QStringLiteral("Delete Aircraft"), 120, 92, Qt::Key_F3, mrOK) {
  IDEdit = new TmoxEdit(this);
  IDEdit->setGeometry(8, 10, 104, 28);
  IDEdit->SetDataType(moxInteger);
  IDEdit->setFont(DialogFieldFont());
  IDEdit->SetColor(Qt::yellow);
  IDEdit->setText(QStringLiteral("0"));
  IDEdit->SetValue(QStringLiteral("0"));
  OKButton = MakeOKButton(8, 56, 50, 25);
  connect(OKButton, &QPushButton::clicked, this, &TDeleteAircraftForm::OKButtonClick);
  CancelButton = MakeCancelButton(62, 56, 50, 25);
  IDEdit->setFocus();
}

void TDeleteAircraftForm::OKButtonClick() {
  done(mrOK);
}

void TDeleteAircraftForm::CancelButtonClick() {
  done(mrCancel);
}

}  // namespace corvandel
