#include "console/TKeyPreview.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace corvandel {

TKeyPreview::TKeyPreview(QWidget* form, THandler handler)
    : QObject(form), Form(form), Handler(std::move(handler)) {
  // Watching the application sees a key at its first receiver, before any control of the form.
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

TKeyPreview::~TKeyPreview() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !Handler || !watched->isWidgetType()) return false;
  if (static_cast<QWidget*>(watched)->window() != Form) return false;
  return Handler(static_cast<QKeyEvent*>(event));
}

}  // namespace corvandel
