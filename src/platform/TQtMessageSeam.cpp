/*
 * Shows each message as a modal Qt box over the active window. The title is the application
 * display name, or "Corvandel" when none is set. UTF-8 texts are converted to QString first.
 * ShellOpen turns the target into a URL with QUrl::fromUserInput and ignores whether opening
 * succeeded.
 */
#include "platform/TQtMessageSeam.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace corvandel {
namespace {

QString Text(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString Title() {
  const QString name = QApplication::applicationDisplayName();
  return name.isEmpty() ? QStringLiteral("Corvandel") : name;
}

}  // namespace

void TQtMessageSeam::ShowMessage(const std::string& text) {
  QMessageBox::information(QApplication::activeWindow(), Title(), Text(text));
}

bool TQtMessageSeam::MessageYesNo(const std::string& text) {
  // Returns true only when the Yes button was chosen.
  return QMessageBox::question(QApplication::activeWindow(), Title(), Text(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TQtMessageSeam::ShowError(const std::string& text) {
  QMessageBox::critical(QApplication::activeWindow(), Title(), Text(text));
}

void TQtMessageSeam::ShowWarning(const std::string& text) {
  QMessageBox::warning(QApplication::activeWindow(), Title(), Text(text));
}

void TQtMessageSeam::ShellOpen(const std::string& target) {
  // The result of openUrl is discarded.
  QDesktopServices::openUrl(QUrl::fromUserInput(Text(target)));
}

}  // namespace corvandel
