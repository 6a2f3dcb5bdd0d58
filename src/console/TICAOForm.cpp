/*
 * Builds the "Go To Airport" dialog on TCommandDialog, passing it F2 and mrOK, with one upper-case
 * field of at most four characters above OK and Cancel; the caller reads ICAOEdit after exec.
 */
#include "console/TICAOForm.h"

#include "console/FormLook.h"

#include <QLineEdit>
#include <QPushButton>

namespace corvandel {

TICAOForm* ICAOForm = nullptr;

TICAOForm::TICAOForm(QWidget* owner)
    : TCommandDialog(owner, QStringLiteral("Go To Airport"), 117, 99, Qt::Key_F2, mrOK) {
  ICAOEdit = new QLineEdit(this);
  ICAOEdit->setGeometry(8, 26, 101, 28);
  ICAOEdit->setMaxLength(4);
  ICAOEdit->setFont(DialogFieldFont());
  SetControlColors(ICAOEdit, Qt::yellow, Qt::black);
  SetUpperCaseInput(ICAOEdit);
  ICAOLabel = MakeFieldLabel(QStringLiteral("&ICAO code:"), ICAOEdit, 8, 8, 101);
  OKButton = MakeOKButton(8, 66, 49, 25);
  connect(OKButton, &QPushButton::clicked, this, &TICAOForm::OKButtonClick);
  CancelButton = MakeCancelButton(60, 66, 49, 25);
  // The code can be typed as soon as the dialog opens.
  ICAOEdit->setFocus();
}

void TICAOForm::OKButtonClick() {
  done(mrOK);
}

}  // namespace corvandel
