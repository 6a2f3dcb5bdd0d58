#pragma once

#include <QColor>

class QWidget;

namespace corvandel {

// The colours of the control library's look: a control's background and text colour live in its
// palette (the background in Base and Button, the text in Text and ButtonText, in every group).
void SetBackColor(QWidget* widget, const QColor& color);
QColor BackColor(const QWidget* widget);
void SetTextColor(QWidget* widget, const QColor& color);
QColor TextColor(const QWidget* widget);
// The platform's button face, the background of read-only fields and of plain panels.
QColor ButtonFaceColor();

// The look of a validated field.
inline const QColor kValidBack{Qt::white};
inline const QColor kValidText{Qt::black};
inline const QColor kInvalidBack{Qt::red};
inline const QColor kInvalidText{Qt::white};

// Paints a validated control: white with black text when valid, red with white text when not.
void PaintValidity(QWidget* widget, bool valid);

}  // namespace corvandel
