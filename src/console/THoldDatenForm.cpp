/*
 * Builds the modal "Create Hold" dialog: a VOR combo box and three integer edits, each on a row
 * beside its label, with OK ending it as mrOK and Cancel as mrCancel. The caller fills the combo
 * box before exec and reads the fields after it. Each non-spontaneous show centres the dialog on
 * the primary screen and resets the edits.
 */
#include "console/THoldDatenForm.h"

#include "console/FormLook.h"
#include "console/TCommandDialog.h"
#include "controls/TmoxEdit.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace corvandel {

namespace {

// Row n's field sits at kRowTop + n * kRowPitch: row 3, the leg, at 16 + 3 * 32 = 112.
constexpr int kRowTop = 16;
constexpr int kRowPitch = 32;
constexpr int kFieldLeft = 88;
constexpr int kFieldWidth = 153;

TmoxEdit* MakeNumberEdit(QWidget* parent, int row) {
  auto* edit = new TmoxEdit(parent);
  edit->setGeometry(kFieldLeft, kRowTop + row * kRowPitch, kFieldWidth, 24);
  edit->SetDataType(moxInteger);
  edit->SetDefaultValue(QStringLiteral("0"));
  edit->SetValue(QStringLiteral("0"));
  return edit;
}

}  // namespace

THoldDatenForm::THoldDatenForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Create Hold"));
  setModal(true);
  setFont(FormFont());
  setFixedSize(257, 228);

  const char* const captions[] = {"&VOR:", "&Radial:", "&Distance:", "&Leg:"};
  QLabel** labels[] = {&Label1, &Label2, &Label3, &Label4};
  // Each label sits 4 pixels below its field's top; the & in its caption, with the buddy set
  // below, lets Alt and that letter move the focus to the field.
  for (int row = 0; row < 4; ++row) {
    *labels[row] = new QLabel(QString::fromLatin1(captions[row]), this);
    (*labels[row])->setGeometry(16, kRowTop + row * kRowPitch + 4, 68, 16);
  }
  VORComboBox = new QComboBox(this);
  VORComboBox->setGeometry(kFieldLeft, kRowTop, kFieldWidth, 24);
  RadialEdit = MakeNumberEdit(this, 1);
  DistanceEdit = MakeNumberEdit(this, 2);
  LegEdit = MakeNumberEdit(this, 3);
  Label1->setBuddy(VORComboBox);
  Label2->setBuddy(RadialEdit);
  Label3->setBuddy(DistanceEdit);
  Label4->setBuddy(LegEdit);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setGeometry(88, 176, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &THoldDatenForm::OKButtonClick);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setGeometry(166, 176, 75, 25);
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void THoldDatenForm::FormShow() {
  RadialEdit->setText(QStringLiteral("0"));
  DistanceEdit->setText(QStringLiteral("0"));
  LegEdit->setText(QStringLiteral("5"));
}

void THoldDatenForm::OKButtonClick() {
  done(mrOK);
}

void THoldDatenForm::showEvent(QShowEvent* event) {
  // Shows the system makes on its own, such as a restore, neither move the dialog nor wipe what
  // was typed.
  if (!event->spontaneous()) {
    // Centred on the screen, not on the owner.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
    FormShow();
  }
  QDialog::showEvent(event);
}

}  // namespace corvandel
