#pragma once

// Every test main that runs Qt installs this guard: a Qt warning, critical or fatal message fails
// the test that caused it, unless the test announced it with a TExpectedQtWarning. Debug and info
// messages pass through to standard error, and so do the notices of the offscreen platform plugin
// about window operations it has no means for (raising a window, size hints), which say nothing
// about the program.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace corvandel::test {

namespace qtmessages {

struct TState {
  std::mutex Lock;
  // Fragments of the warnings the running test expects; each may come any number of times.
  std::vector<std::string> Expected;
  QtMessageHandler Previous = nullptr;
};

inline TState& State() {
  static TState state;
  return state;
}

// What the offscreen platform plugin says about every window that is shown or raised.
inline bool IsPlatformNotice(const std::string& message) {
  return message.rfind("This plugin does not support ", 0) == 0;
}

inline void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  TState& state = State();
  if (type == QtDebugMsg || type == QtInfoMsg ||
      (type == QtWarningMsg && IsPlatformNotice(text.toStdString()))) {
    if (state.Previous != nullptr) state.Previous(type, context, text);
    return;
  }
  const std::string message = text.toStdString();
  {
    std::lock_guard<std::mutex> lock(state.Lock);
    for (const std::string& fragment : state.Expected) {
      if (message.find(fragment) != std::string::npos) return;
    }
  }
  if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
    ADD_FAILURE() << "unexpected Qt message: " << message;
  } else {
    // Outside any test (start-up, exit): nobody to fail, but it is not hidden.
    std::fprintf(stderr, "unexpected Qt message outside a test: %s\n", message.c_str());
  }
  if (type == QtFatalMsg && state.Previous != nullptr) state.Previous(type, context, text);
}

}  // namespace qtmessages

// Installs the guard; call once in main, after the application object exists.
inline void InstallQtMessageGuard() {
  qtmessages::State().Previous = qInstallMessageHandler(&qtmessages::Handle);
}

// While it lives, Qt warnings containing `fragment` do not fail the test.
class TExpectedQtWarning {
 public:
  explicit TExpectedQtWarning(std::string fragment) : Fragment(std::move(fragment)) {
    auto& state = qtmessages::State();
    std::lock_guard<std::mutex> lock(state.Lock);
    state.Expected.push_back(Fragment);
  }
  ~TExpectedQtWarning() {
    auto& state = qtmessages::State();
    std::lock_guard<std::mutex> lock(state.Lock);
    auto found = std::find(state.Expected.begin(), state.Expected.end(), Fragment);
    if (found != state.Expected.end()) state.Expected.erase(found);
  }
  TExpectedQtWarning(const TExpectedQtWarning&) = delete;
  TExpectedQtWarning& operator=(const TExpectedQtWarning&) = delete;

 private:
  std::string Fragment;
};

}  // namespace corvandel::test
