#include "console/TApplication.h"

#include <gtest/gtest.h>

#include "common/QtMessageGuard.h"

// The console's widget tests run offscreen under the console's own application object.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  corvandel::TApplication application(argc, argv);
  corvandel::test::InstallQtMessageGuard();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
