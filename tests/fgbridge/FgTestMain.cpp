#include <QCoreApplication>

#include <gtest/gtest.h>

#include "common/QtMessageGuard.h"

// The reader and the test server use Qt Network, which needs an application object.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  corvandel::test::InstallQtMessageGuard();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
