#pragma once

#include "console/TCommandDialog.h"

class QLabel;
class QPushButton;

namespace corvandel {

class TmoxEdit;

// "Delete Aircraft": asks for the aircraft number shown in the "ID" label mode (F3; F3 again
// confirms).
class TDeleteAircraftForm : public TCommandDialog {
  Q_OBJECT

 public:
  explicit TDeleteAircraftForm(QWidget* owner);

  void OKButtonClick();
  void CancelButtonClick();

  QLabel* IDLabel;
  TmoxEdit* IDEdit;  // integers only, "0" at first
  QPushButton* OKButton;
  QPushButton* CancelButton;
};

// The live delete-aircraft dialog, or null.
extern TDeleteAircraftForm* DeleteAircraftForm;

}  // namespace corvandel
