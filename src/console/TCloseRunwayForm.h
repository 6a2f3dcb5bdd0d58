#pragma once

#include "console/TCommandDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvandel {

class TmoxEdit;

// "Close Runway": asks for the runway number and its designator letter (F4; F4 again confirms).
class TCloseRunwayForm : public TCommandDialog {
  Q_OBJECT

 public:
  explicit TCloseRunwayForm(QWidget* owner);

  QLabel* RunwayLabel;
  QLabel* RunwayDesLabel;
  TmoxEdit* RunwayEdit;      // integers only, empty at first
  QLineEdit* RunwayDesEdit;  // "L", "R" or "C"; upper case while typing
  QPushButton* OKButton;
  QPushButton* CancelButton;
};

// The live close-runway dialog, or null.
extern TCloseRunwayForm* CloseRunwayForm;

}  // namespace corvandel
