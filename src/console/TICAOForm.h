#pragma once

#include "console/TCommandDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvandel {

// "Go To Airport": asks for the ICAO code of the airport to centre the radar on (F2; F2 again
// confirms).
class TICAOForm : public TCommandDialog {
  Q_OBJECT

 public:
  explicit TICAOForm(QWidget* owner);

  void OKButtonClick();

  QLabel* ICAOLabel;
  QLineEdit* ICAOEdit;  // upper case while typing, at most four characters
  QPushButton* OKButton;
  QPushButton* CancelButton;
};

// The live go-to-airport dialog, or null.
extern TICAOForm* ICAOForm;

}  // namespace corvandel
