/*
 * Gives each console command dialog a fixed-size, modal, styled window and a key preview that
 * hands every key to FormKeyDown, which closes the dialog with the result chosen for its one
 * function key. The helpers create OK, Cancel and field-label controls as children of the dialog.
 */
#include "console/TCommandDialog.h"

#include "console/FormLook.h"
#include "console/TKeyPreview.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace corvandel {

TCommandDialog::TCommandDialog(QWidget* owner, const QString& caption, int clientWidth, int clientHeight,
                               int functionKey, int functionKeyResult, bool toolWindow)
    : QDialog(owner, toolWindow ? Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                : Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowCloseButtonHint),
      FunctionKey(functionKey),
      FunctionKeyResult(functionKeyResult) {
  setWindowTitle(caption);
  setModal(true);
  SetFormLook(this);
  setFixedSize(clientWidth, clientHeight);
  // FormKeyDown is virtual and only called once keys arrive, after construction, so a subclass
  // override such as the delete dialog's is the one that runs.
  Preview = new TKeyPreview(this, [this](QKeyEvent* event) { return FormKeyDown(event->key()); });
}

TCommandDialog::~TCommandDialog() = default;

bool TCommandDialog::FormKeyDown(int key) {
  if (key != FunctionKey) return false;
  done(FunctionKeyResult);
  return true;
}

QPushButton* TCommandDialog::MakeOKButton(int left, int top, int width, int height) {
  auto* button = new QPushButton(QStringLiteral("OK"), this);
  button->setGeometry(left, top, width, height);
  // Only makes the button the Enter default; nothing here connects its click, so each dialog must
  // connect it itself.
  button->setDefault(true);
  return button;
}

QPushButton* TCommandDialog::MakeCancelButton(int left, int top, int width, int height) {
  auto* button = new QPushButton(QStringLiteral("Cancel"), this);
  button->setGeometry(left, top, width, height);
  connect(button, &QPushButton::clicked, this, [this] { done(mrCancel); });
  return button;
}

QLabel* TCommandDialog::MakeFieldLabel(const QString& text, QWidget* field, int left, int top, int width) {
  auto* label = new QLabel(text, this);
  label->setGeometry(left, top, width, 16);
  // The buddy lets the "&" shortcut in the text move focus to the field.
  label->setBuddy(field);
  SetControlColors(label, Color3DDarkShadow(), ColorCaptionText());
  return label;
}

}  // namespace corvandel
