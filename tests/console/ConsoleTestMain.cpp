#include "console/TApplication.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/QtMessageGuard.h"

// The console's widget tests run offscreen under the console's own application object.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The user's data folder is an empty one of the run's own, whatever the user running the tests
  // keeps in theirs.
  const QTemporaryDir dataHome;
  qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
  corvandel::TApplication application(argc, argv);
  corvandel::test::InstallQtMessageGuard();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
