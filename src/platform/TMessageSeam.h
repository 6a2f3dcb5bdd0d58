#pragma once

#include <deque>
#include <string>
#include <vector>

namespace corvandel {

// What the program needs of the window system's modal boxes and of the shell: every message box,
// error dialog and "open" goes through the one installed seam, so tests read the texts instead of
// blocking on a modal box. Texts are UTF-8.
class TMessageSeam {
 public:
  virtual ~TMessageSeam() = default;

  // Information box with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // Question box with Yes and No; true exactly when Yes was chosen.
  virtual bool MessageYesNo(const std::string& text) = 0;
  // The window system's error dialog (an error that ended a command or start-up).
  virtual void ShowError(const std::string& text) = 0;
  // A warning after which the program goes on.
  virtual void ShowWarning(const std::string& text) = 0;
  // The shell verb "open" on a document or address; a failure is not reported.
  virtual void ShellOpen(const std::string& target) = 0;
};

// The seam in force. Until one is installed, messages go to standard error and questions answer No.
TMessageSeam& Messages();
// Installs a seam (null restores the default) and returns the one it replaces.
TMessageSeam* SetMessages(TMessageSeam* seam);

// A seam that records what would have been shown. It installs itself for its lifetime.
class TMessageRecorder final : public TMessageSeam {
 public:
  enum class TKind { Message, YesNo, Error, Warning, ShellOpen };
  struct TEntry {
    TKind Kind;
    std::string Text;
  };

  TMessageRecorder();
  ~TMessageRecorder() override;
  TMessageRecorder(const TMessageRecorder&) = delete;
  TMessageRecorder& operator=(const TMessageRecorder&) = delete;

  void ShowMessage(const std::string& text) override;
  bool MessageYesNo(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  void ShellOpen(const std::string& target) override;

  // The texts recorded with one kind, in order.
  std::vector<std::string> Texts(TKind kind) const;
  // Every recorded text, whatever its kind, in order.
  std::vector<std::string> AllTexts() const;

  std::vector<TEntry> Entries;
  // Answers handed out to MessageYesNo in order; No once they run out.
  std::deque<bool> YesNoAnswers;

 private:
  TMessageSeam* Previous;
};

}  // namespace corvandel
