/*
 * Routes message boxes, errors, warnings and "open" requests through one seam pointer. Messages()
 * returns the installed seam, or a console seam when none is installed. SetMessages swaps the
 * pointer and returns the previous one. TMessageRecorder installs itself when constructed and puts
 * the previous seam back when destroyed. Recorders therefore have to be destroyed in the reverse
 * order of their creation to restore the right seam.
 */
#include "platform/TMessageSeam.h"

#include <iostream>

namespace corvandel {
namespace {

// Used before the program installs its window-system seam: nothing may block without a window.
class TConsoleMessages final : public TMessageSeam {
 public:
  void ShowMessage(const std::string& text) override { std::cerr << text << '\n'; }
  bool MessageYesNo(const std::string& text) override {
    // No box can be answered without a window, so every question counts as No.
    std::cerr << text << " [answered No]\n";
    return false;
  }
  void ShowError(const std::string& text) override { std::cerr << "error: " << text << '\n'; }
  void ShowWarning(const std::string& text) override { std::cerr << "warning: " << text << '\n'; }
  void ShellOpen(const std::string& target) override { std::cerr << "open: " << target << '\n'; }
};

TConsoleMessages& ConsoleMessages() {
  // Created on first use and kept until program exit.
  static TConsoleMessages seam;
  return seam;
}

// Stays null until SetMessages installs a seam; null again means the console fallback.
TMessageSeam* Installed = nullptr;

}  // namespace

TMessageSeam& Messages() { return Installed ? *Installed : ConsoleMessages(); }

TMessageSeam* SetMessages(TMessageSeam* seam) {
  TMessageSeam* previous = Installed;
  Installed = seam;
  return previous;
}

// Installing happens in the member initializer, so Previous holds whatever was in force before.
TMessageRecorder::TMessageRecorder() : Previous(SetMessages(this)) {}

TMessageRecorder::~TMessageRecorder() { SetMessages(Previous); }

void TMessageRecorder::ShowMessage(const std::string& text) { Entries.push_back({TKind::Message, text}); }

bool TMessageRecorder::MessageYesNo(const std::string& text) {
  // The question is recorded even when no answer is queued.
  Entries.push_back({TKind::YesNo, text});
  // Answers are used first in, first out; once the queue is empty, every further question gets No.
  if (YesNoAnswers.empty()) return false;
  const bool answer = YesNoAnswers.front();
  YesNoAnswers.pop_front();
  return answer;
}

void TMessageRecorder::ShowError(const std::string& text) { Entries.push_back({TKind::Error, text}); }

void TMessageRecorder::ShowWarning(const std::string& text) { Entries.push_back({TKind::Warning, text}); }

void TMessageRecorder::ShellOpen(const std::string& target) { Entries.push_back({TKind::ShellOpen, target}); }

// Returns the matching texts in the order they were recorded; the result is empty if none match.
std::vector<std::string> TMessageRecorder::Texts(TKind kind) const {
  std::vector<std::string> texts;
  for (const TEntry& entry : Entries) {
    if (entry.Kind == kind) texts.push_back(entry.Text);
  }
  return texts;
}

std::vector<std::string> TMessageRecorder::AllTexts() const {
  std::vector<std::string> texts;
  for (const TEntry& entry : Entries) texts.push_back(entry.Text);
  return texts;
}

}  // namespace corvandel
