#pragma once

#include "console/TCommandDialog.h"

class QLabel;
class QPushButton;

namespace corvandel {

class TmoxEdit;

// "Delete Aircraft": asks for the aircraft number shown in the "ID" label mode (F3; F3 again
// confirms). OK, Enter or F3 with a field that holds no number ask again: the dialog says what it
// wants and stays open.
class TDeleteAircraftForm : public TCommandDialog {
  Q_OBJECT

 public:
  explicit TDeleteAircraftForm(QWidget* owner);

  void OKButtonClick();
  void CancelButtonClick();
  bool FormKeyDown(int key) override;

  static constexpr const char* kAskAgain =
      "Type the number of the aircraft to delete (the \"ID\" label mode shows it).";

  QLabel* IDLabel;
  TmoxEdit* IDEdit;  // integers only, "0" at first
  QPushButton* OKButton;
  QPushButton* CancelButton;
};

// The live delete-aircraft dialog, or null.
extern TDeleteAircraftForm* DeleteAircraftForm;

}  // namespace corvandel
