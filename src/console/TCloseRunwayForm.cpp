/*
 * Builds the close-runway dialog: an integer field for the runway number, an upper-case field for
 * its designator and, only when a describer is given, a wrapped label with the describer's text
 * for both fields, refreshed on every edit of either. OK closes with mrOK, F4 does the same
 * through the base class, and Cancel closes with mrCancel.
 */
#include "console/TCloseRunwayForm.h"

#include "console/FormLook.h"
#include "controls/TmoxEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvandel {

TCloseRunwayForm* CloseRunwayForm = nullptr;

TCloseRunwayForm::TCloseRunwayForm(QWidget* owner, TDescriber describer)
    : TCommandDialog(owner, QStringLiteral("Close Runway"), 157, 97 + (describer ? 34 : 0), Qt::Key_F4, mrOK),
      Describer(std::move(describer)) {
  RunwayEdit = new TmoxEdit(this);
  RunwayEdit->setGeometry(8, 12, 72, 28);
  RunwayEdit->SetDataType(moxInteger);
  RunwayEdit->setFont(DialogFieldFont());
  RunwayEdit->SetColor(Qt::yellow);
  RunwayDesEdit = new QLineEdit(this);
  RunwayDesEdit->setGeometry(86, 12, 63, 28);
  RunwayDesEdit->setFont(DialogFieldFont());
  SetControlColors(RunwayDesEdit, ColorInfoBackground(), Qt::black);
  SetUpperCaseInput(RunwayDesEdit);
  // The buttons go below the effect label (44 to 92) when it is shown, otherwise straight under
  // the fields.
  const int buttonTop = Describer ? 96 : 62;
  EffectLabel = new QLabel(this);
  EffectLabel->setGeometry(8, 44, 141, 48);
  EffectLabel->setWordWrap(true);
  EffectLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetControlColors(EffectLabel, QColor(0, 0, 0, 0), Qt::white);
  EffectLabel->setVisible(static_cast<bool>(Describer));
  OKButton = MakeOKButton(8, buttonTop, 68, 25);
  connect(OKButton, &QPushButton::clicked, this, [this] { done(mrOK); });
  CancelButton = MakeCancelButton(81, buttonTop, 68, 25);
  connect(RunwayEdit, &QLineEdit::textChanged, this, &TCloseRunwayForm::Describe);
  connect(RunwayDesEdit, &QLineEdit::textChanged, this, &TCloseRunwayForm::Describe);
  // Called once here so the label already holds the describer's text for the empty fields before
  // the first keystroke.
  Describe();
  RunwayEdit->setFocus();
}

void TCloseRunwayForm::Describe() {
  if (Describer) EffectLabel->setText(Describer(RunwayEdit->text(), RunwayDesEdit->text()));
}

}  // namespace corvandel
