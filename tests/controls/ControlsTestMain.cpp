#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include "common/QtMessageGuard.h"

// Widget tests need one application object for the whole run; the locale is fixed so that number
// and date texts do not depend on the machine.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvandel::test::InstallQtMessageGuard();
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
