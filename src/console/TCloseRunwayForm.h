#pragma once

#include "console/TCommandDialog.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvandel {

class TmoxEdit;

// "Close Runway": asks for the runway number and its designator letter (F4; F4 again confirms).
class TCloseRunwayForm : public TCommandDialog {
  Q_OBJECT

 public:
  // What the console says about the runway typed (its number and designator text): shown below
  // the fields while the operator types, so that the effect is known before OK.
  using TDescriber = std::function<QString(const QString& runway, const QString& designator)>;

  explicit TCloseRunwayForm(QWidget* owner, TDescriber describer = {});

  TmoxEdit* RunwayEdit;      // integers only, empty at first
  QLineEdit* RunwayDesEdit;  // "L", "R" or "C"; upper case while typing
  QLabel* EffectLabel;       // what OK will do ("3 aircraft in its queue will be removed")
  QPushButton* OKButton;
  QPushButton* CancelButton;

 private:
  void Describe();

  TDescriber Describer;
};

// The live close-runway dialog, or null.
extern TCloseRunwayForm* CloseRunwayForm;

}  // namespace corvandel
