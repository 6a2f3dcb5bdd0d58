#pragma once

#include "controls/moxDataType.h"
#include "controls/moxDatenForm.h"
#include "scripting/TScriptObject.h"

#include <QComboBox>
#include <QString>

#include <cstdint>
#include <functional>

namespace corvandel {

// A drop-down lookup list over the "INTERN" database: it shows the "Bezeichnung" of each row of
// its list query and keeps the chosen row's integer "ID" as ItemKey (-1 when nothing is chosen).
// It validates like the typed edit (mandatory, "keine gültige Auswahl", an owner's check,
// white/red when IsValid is read), can ask its owner for a new or edited record (F3, F4), and
// moves the focus on with Enter and Tab. Scripts see it as a TmoxComboBox, a kind of TComboBox.
class TmoxComboBox : public QComboBox, public TScriptObject {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(TmoxComboBox* sender)>;
  using TValidateEvent = std::function<void(TmoxComboBox* sender, bool& isValid, QString& errorText)>;

  explicit TmoxComboBox(QWidget* parent = nullptr);

  std::string ScriptClassName() const override { return "TmoxComboBox"; }
  bool InheritsFrom(std::string_view className) const override;

  void SetListSQL(const QString& sql) { FListSQL = sql; }
  QString GetListSQL() const { return FListSQL; }

  // Refills the entries from the list query (nothing for an empty query). Throws EDatabaseError.
  void FillList();
  // Removes every entry; with ShowNoSelection the list starts with "<keine Auswahl>".
  void ClearList();
  // Takes ItemKey from the current entry.
  void ProcessItem();
  std::int32_t GetItemKey();
  // Chooses the first entry with that key, or none.
  void SetItemKey(std::int32_t key);
  void SelectItem(int index);
  // The current entry, or -1; an edited text that is no entry's counts as no entry.
  int GetItemIndex() const;

  virtual void DoNew();
  virtual void DoEdit();
  virtual bool DoValidate(bool show);

  // Reading IsValid validates again and paints the result.
  bool GetIsValid() { return DoValidate(true); }
  QString GetErrorText() const { return FErrorText; }

  // Mandatory and ShowNoSelection exclude each other: switching one on switches the other off.
  void SetMandatory(bool mandatory);
  bool GetMandatory() const { return FMandatory; }
  void SetShowNoSelection(bool show);
  bool GetShowNoSelection() const { return FShowNoSelection; }

  // Entries without the "<keine Auswahl>" entry.
  int GetListCount() const;
  int GetItemCount() const { return GetListCount(); }

  void Reset();

  void SetDataType(moxDataType dataType) { FDataType = dataType; }
  moxDataType GetDataType() const { return FDataType; }
  void SetNewForm(moxDatenForm form) { FNewForm = form; }
  moxDatenForm GetNewForm() const { return FNewForm; }
  void SetShowNew(bool showNew) { FShowNew = showNew; }
  bool GetShowNew() const { return FShowNew; }
  void SetDropDownOnEnter(bool dropDown) { FDropDownOnEnter = dropDown; }
  bool GetDropDownOnEnter() const { return FDropDownOnEnter; }
  QString GetOldText() const { return FOldText; }

  void SetOnExitChange(TNotifyEvent handler) { FOnExitChange = std::move(handler); }
  void SetOnValidate(TValidateEvent handler) { FOnValidate = std::move(handler); }
  void SetOnNew(TmoxNewEditEvent handler) { FOnNew = std::move(handler); }
  void SetOnEdit(TmoxNewEditEvent handler) { FOnEdit = std::move(handler); }

 protected:
  virtual void DoEnter();
  virtual void DoExit();

  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Refills and shows a database failure instead of letting it escape into the event loop.
  void FillListReported();
  bool NothingChosen() const;

  moxDataType FDataType = moxNone;
  moxDatenForm FNewForm = dfNone;
  bool FShowNew = false;
  QString FOldText;
  TNotifyEvent FOnExitChange;
  QString FListSQL;
  std::int32_t FItemKey = -1;
  bool FShowNoSelection = false;
  TmoxNewEditEvent FOnNew;
  bool FDropDownOnEnter = false;
  bool FIsValid = false;
  TValidateEvent FOnValidate;
  QString FErrorText;
  bool FMandatory = false;
  TmoxNewEditEvent FOnEdit;
  bool FVisiting = false;
};

}  // namespace corvandel
