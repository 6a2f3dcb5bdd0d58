#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <memory>

namespace corvandel {

class TmoxObjectList;
class TQuery;

// The direction of a transfer between the bound controls and the fields.
enum eIOMode : int {
  ioLoad = 1,      // the controls show the fields
  ioStore = 2,     // the fields take the controls' values
  ioReadOnly = 3,  // only the read-only state of the edits is applied
};

// A panel that binds the data-entry controls on it to named fields by the controls' names: the
// field name followed by the kind word ("PreisEdit" shows the field "Preis"). One call loads every
// bound control from the fields of an object list (several objects at once: fields they share are
// painted pale green when the values agree and pale red when they differ), another stores them
// back. With a dataset set, only the labels and option labels on the panel are filled from it.
class TmoxComponentPanel : public QFrame {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(TmoxComponentPanel* sender)>;

  static const QColor kSharedSameColor;
  static const QColor kSharedDifferentColor;

  explicit TmoxComponentPanel(QWidget* parent = nullptr);
  ~TmoxComponentPanel() override;

  // The panel owns its object list (never the objects in it); null leaves it without one.
  void SetObjectList(std::unique_ptr<TmoxObjectList> list);
  TmoxObjectList* GetObjectList() const { return FObjectList.get(); }
  // An open query whose current row fills the labels; not owned.
  void SetDataSet(TQuery* dataSet) { FDataSet = dataSet; }
  TQuery* GetDataSet() const { return FDataSet; }
  void SetDisplayOnly(bool displayOnly);
  bool GetDisplayOnly() const { return FDisplayOnly; }
  // Called first when the controls are loaded.
  void SetOnUpdate(TNotifyEvent handler) { FOnUpdate = std::move(handler); }

  // Transfers the panel's own controls.
  bool IO(int mode) { return ControlIO(this, mode); }
  // Transfers the controls on the given control (and, through containers, below it). Returns
  // false without an object list, or when storing while DisplayOnly. Throws EConvertError when a
  // percent or discount edit holds no number, and EDatabaseError from the dataset.
  virtual bool ControlIO(QWidget* control, int mode);

  // The part of the name before the first occurrence of the kind word, empty without it.
  static QString ExtractFieldName(const QString& name, const QString& kindWord);

  // The drawing of the bound controls is their own.
  void PaintControls() {}
  void RefreshControls() {}

 private:
  void FillFromDataSet();
  // Loads or stores the bound controls among the children, searching containers through.
  void TransferChildren(QWidget* control, int mode);

  TQuery* FDataSet = nullptr;
  bool FDisplayOnly = false;
  TNotifyEvent FOnUpdate;
  std::unique_ptr<TmoxObjectList> FObjectList;
};

}  // namespace corvandel
