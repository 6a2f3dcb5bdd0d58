#pragma once

#include "platform/TMessageSeam.h"

namespace corvandel {

// The real seam: Qt message boxes over the active window, and QDesktopServices for "open".
class TQtMessageSeam final : public TMessageSeam {
 public:
  void ShowMessage(const std::string& text) override;
  bool MessageYesNo(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  void ShellOpen(const std::string& target) override;
};

}  // namespace corvandel
