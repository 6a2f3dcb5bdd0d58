#include "console/TCloseRunwayForm.h"

#include "console/FormLook.h"
#include "controls/TmoxEdit.h"

#include <QLineEdit>
#include <QPushButton>

namespace corvandel {

TCloseRunwayForm* CloseRunwayForm = nullptr;

TCloseRunwayForm::TCloseRunwayForm(QWidget* owner)
    : TCommandDialog(owner, QStringLiteral("Close Runway"), 157, 97, Qt::Key_F4, mrOK) {
  RunwayEdit = new TmoxEdit(this);
  RunwayEdit->setGeometry(8, 24, 72, 28);
  RunwayEdit->SetDataType(moxInteger);
  RunwayEdit->setFont(DialogFieldFont());
  RunwayEdit->SetColor(Qt::yellow);
  RunwayDesEdit = new QLineEdit(this);
  RunwayDesEdit->setGeometry(86, 24, 63, 28);
  RunwayDesEdit->setFont(DialogFieldFont());
  SetControlColors(RunwayDesEdit, ColorInfoBackground(), Qt::black);
  SetUpperCaseInput(RunwayDesEdit);
  RunwayLabel = MakeFieldLabel(QStringLiteral("&Runway:"), RunwayEdit, 8, 6, 72);
  RunwayDesLabel = MakeFieldLabel(QStringLiteral("&L, R or C:"), RunwayDesEdit, 86, 6, 63);
  OKButton = MakeOKButton(8, 62, 68, 25);
  connect(OKButton, &QPushButton::clicked, this, [this] { done(mrOK); });
  CancelButton = MakeCancelButton(81, 62, 68, 25);
  RunwayEdit->setFocus();
}

}  // namespace corvandel
