/*
 * Gives the console's windows and controls their shared colours and fonts, and converts operator
 * input. SetFormLook and SetControlColors write into each widget's palette and switch on
 * background filling so the colour is painted. SetUpperCaseInput attaches a validator, and
 * StrToInt turns a failed TextToInt into an EConvertError.
 */
#include "console/FormLook.h"

#include "controls/EConvertError.h"
#include "controls/moxConvert.h"

#include <QLineEdit>
#include <QPalette>
#include <QValidator>
#include <QWidget>

namespace corvandel {
namespace {

// Turns whatever is typed or pasted into upper case.
class TUpperCaseValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  // Always Acceptable: the validator never refuses input, it only rewrites it in upper case,
  // pasted text included.
  State validate(QString& input, int& /*pos*/) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

QColor Color3DDarkShadow() {
  return QColor(64, 64, 64);
}

QColor ColorInfoBackground() {
  return QColor(255, 255, 225);
}

QColor ColorCaptionText() {
  return QColor(255, 255, 255);
}

QFont FormFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  return font;
}

QFont PixelFont(const QString& family, int pixels, bool bold) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QFont DialogFieldFont() {
  return PixelFont(QStringLiteral("MS Sans Serif"), 16, true);
}

void SetFormLook(QWidget* form) {
  QPalette palette = form->palette();
  palette.setColor(QPalette::Window, Color3DDarkShadow());
  form->setPalette(palette);
  form->setAutoFillBackground(true);
  form->setFont(FormFont());
}

void SetControlColors(QWidget* control, const QColor& background, const QColor& text) {
  QPalette palette = control->palette();
  // All three colour groups are set so the control keeps its colours when its window is inactive
  // or the control is disabled. Base and Text cover edit fields; Window and WindowText cover
  // labels.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, background);
    palette.setColor(group, QPalette::Window, background);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::WindowText, text);
  }
  control->setPalette(palette);
  control->setAutoFillBackground(true);
}

void SetUpperCaseInput(QLineEdit* edit) {
  // The validator is parented to the edit, so it is deleted together with it.
  edit->setValidator(new TUpperCaseValidator(edit));
}

std::int32_t StrToInt(const QString& text) {
  const std::optional<std::int32_t> value = TextToInt(text);
  if (!value) throw EConvertError("'" + text.toStdString() + "' is not a valid integer value");
  return *value;
}

}  // namespace corvandel
