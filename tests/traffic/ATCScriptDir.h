#pragma once

// A temporary working directory, optionally holding an "ATC.txt", made current for the lifetime of
// the object (the controller looks for its script there, as the program does).

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace corvandel::test {

class ScopedATCScript {
 public:
  // `script` absent: no "ATC.txt".
  explicit ScopedATCScript(const std::optional<std::string>& script)
      : Previous(std::filesystem::current_path()) {
    EXPECT_TRUE(Dir.isValid());
    std::filesystem::current_path(Dir.path().toStdString());
    if (script) std::ofstream("ATC.txt", std::ios::binary) << *script;
  }
  ~ScopedATCScript() { std::filesystem::current_path(Previous); }
  ScopedATCScript(const ScopedATCScript&) = delete;
  ScopedATCScript& operator=(const ScopedATCScript&) = delete;

 private:
  QTemporaryDir Dir;
  std::filesystem::path Previous;
};

}  // namespace corvandel::test
