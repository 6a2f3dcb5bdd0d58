#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>

class QLineEdit;
class QWidget;

namespace corvandel {

// The look the console's windows share, and the window system's number conversion of operator input.

// The window system's "3-D dark shadow" colour, the background of the console's windows.
QColor Color3DDarkShadow();
// The window system's info-tip background.
QColor ColorInfoBackground();
// The caption-text colour of an active window's title bar.
QColor ColorCaptionText();

// The forms' font: "MS Sans Serif" 8 pt (the window system substitutes its nearest font).
QFont FormFont();
// A font of the given family with a size in pixels.
QFont PixelFont(const QString& family, int pixels, bool bold = false);
// The entry fields of the command dialogs: bold 16-pixel "MS Sans Serif".
QFont DialogFieldFont();

// Background colour and font of a form.
void SetFormLook(QWidget* form);
// Background and text colour of a control.
void SetControlColors(QWidget* control, const QColor& background, const QColor& text);

// Letters typed into the edit become upper case.
void SetUpperCaseInput(QLineEdit* edit);

// The text read as a 32-bit integer (decimal with an optional sign, or "$" and hexadecimal).
// Throws EConvertError with the window system's text, for example "'abc' is not a valid integer
// value".
std::int32_t StrToInt(const QString& text);

}  // namespace corvandel
