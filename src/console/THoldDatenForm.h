#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QShowEvent;

namespace corvandel {

class TmoxEdit;

// "Create Hold": asks for a VOR of the centre airport, a radial, a distance and a leg.
class THoldDatenForm : public QDialog {
  Q_OBJECT

 public:
  explicit THoldDatenForm(QWidget* owner);

  // Every showing starts from radial 0, distance 0 and leg 5.
  void FormShow();
  void OKButtonClick();

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QComboBox* VORComboBox;
  TmoxEdit* RadialEdit;
  TmoxEdit* DistanceEdit;
  TmoxEdit* LegEdit;
  QPushButton* OKButton;
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace corvandel
