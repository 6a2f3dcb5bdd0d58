#include <QApplication>

#include <gtest/gtest.h>

#include "common/QtMessageGuard.h"

// The end-to-end test needs an application object; it runs offscreen.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  corvandel::test::InstallQtMessageGuard();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
