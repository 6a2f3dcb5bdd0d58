#include <QApplication>

#include <gtest/gtest.h>

#include "common/QtMessageGuard.h"

// Widget and canvas tests need an application object (fonts, widgets); they run offscreen.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  corvandel::test::InstallQtMessageGuard();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
