#pragma once

#include "controls/moxDatenForm.h"
#include "scripting/TScriptObject.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace corvandel {

class TmoxEdit;

// A lookup control over the "INTERN" database that shows the chosen row's name and, on demand,
// opens a search mode: three search fields (matched against "Bezeichnung", joined by the search
// separator), the list, and the buttons "OK", "Neu", "Bearb.", "Abbr.". It keeps the chosen
// row's "ID" as ItemKey and validates like the typed edit. Scripts see it as a TmoxSearchList.
class TmoxSearchList : public QWidget, public TScriptObject {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(TmoxSearchList* sender)>;
  using TValidateEvent = std::function<void(TmoxSearchList* sender, bool& isValid, QString& errorText)>;

  static constexpr int kDefaultWidth = 241;
  static constexpr int kDefaultHeight = 125;
  // The broken bar that separates the search columns.
  static constexpr char16_t kBrokenBar = 0x00A6;
  static const QString kSearchButtonText;
  // The reminder shown when the focus leaves an unconfirmed search.
  static QString ReminderText(const QString& name);

  explicit TmoxSearchList(QWidget* parent = nullptr);

  std::string ScriptClassName() const override { return "TmoxSearchList"; }

  void SetListSQL(const QString& sql) { FListSQL = sql; }
  QString GetListSQL() const { return FListSQL; }

  // Refills the list from the list query (nothing for an empty query). Throws EDatabaseError.
  void FillList();
  void ClearList();
  // Refills the list and keeps the chosen key.
  void RefreshList();
  void ProcessItem();
  std::int32_t GetItemKey();
  // Chooses the first entry with that key, or none; nothing happens for the key already held.
  void SetItemKey(std::int32_t key);
  void SelectItem(int index);
  // The chosen entry's text, empty when nothing is chosen.
  QString GetItemValue() const;
  int GetItemCount() const;
  int GetItemIndex() const;

  virtual void DoClick();
  virtual void DoEdit();
  virtual void DoNew();
  virtual bool DoValidate(bool show);

  bool GetIsValid() { return DoValidate(true); }
  QString GetErrorText() const { return FErrorText; }

  void SetMandatory(bool mandatory);
  bool GetMandatory() const { return FMandatory; }
  void SetShowNoSelection(bool show);
  bool GetShowNoSelection() const { return FShowNoSelection; }
  void SetShowNew(bool showNew);
  bool GetShowNew() const { return FShowNew; }
  void SetReadOnly(bool readOnly);
  bool GetReadOnly() const { return FReadOnly; }
  // Search mode; a read-only list does not enter it.
  void SetSearching(bool searching);
  bool GetSearching() const { return FSearching; }

  void SetHeaders(const QStringList& headers);
  QStringList GetHeaders() const { return FHeaders; }
  void SetSearchSeparator(const QString& separator);
  QString GetSearchSeparator() const { return FSearchSeparator; }
  void SetNewForm(moxDatenForm form) { FNewForm = form; }
  moxDatenForm GetNewForm() const { return FNewForm; }
  void SetNewFormCaption(const QString& caption) { FNewFormCaption = caption; }
  QString GetNewFormCaption() const { return FNewFormCaption; }

  void SetOnOK(TNotifyEvent handler) { FOnOK = std::move(handler); }
  void SetOnValidate(TValidateEvent handler) { FOnValidate = std::move(handler); }
  void SetOnNew(TmoxNewEditEvent handler) { FOnNew = std::move(handler); }
  void SetOnEdit(TmoxNewEditEvent handler) { FOnEdit = std::move(handler); }

  void Reset();

  // The search pattern from the three search fields.
  QString SearchPattern() const;

  // The parts, for the owner's layout and for tests.
  TmoxEdit* SearchEdit(int index) const { return FSearchEdits[index]; }
  TmoxEdit* DisplayEdit() const { return FDisplayEdit; }
  QListWidget* List() const { return FList; }
  QLabel* HeaderLabel(int index) const { return FHeaderLabels[index]; }
  QLabel* SeparatorLabel(int index) const { return FSeparatorLabels[index]; }
  QPushButton* SearchButton() const { return FSearchButton; }
  QPushButton* OKButton() const { return FOKButton; }
  QPushButton* NewButton() const { return FNewButton; }
  QPushButton* EditButton() const { return FEditButton; }
  QPushButton* CancelButton() const { return FCancelButton; }

 protected:
  virtual void DoEnter();
  virtual void DoExit();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void StateHandler();
  void RefillHeaders();
  void SearchChange();
  void Confirm();
  void Cancel();
  // Runs a database step from an event handler and shows its failure instead of throwing.
  template <typename TStep>
  void Reported(TStep step);
  void FocusChanged(QWidget* old, QWidget* now);
  bool NothingChosen() const;

  TNotifyEvent FOnOK;
  QString FNewFormCaption;
  QString FErrorText;
  QStringList FHeaders;
  bool FIsValid = false;
  bool FConfirmedChange = false;
  std::int32_t FItemKey = -1;
  QString FListSQL;
  bool FMandatory = false;
  moxDatenForm FNewForm = dfNone;
  int FSavedIndex = -1;
  TmoxNewEditEvent FOnEdit;
  TmoxNewEditEvent FOnNew;
  TValidateEvent FOnValidate;
  bool FReadOnly = false;
  bool FSearching = false;
  QString FSearchSeparator;
  bool FShowNew = false;
  bool FShowNoSelection = false;
  bool FInside = false;

  TmoxEdit* FSearchEdits[3] = {};
  TmoxEdit* FDisplayEdit = nullptr;
  QLabel* FHeaderLabels[3] = {};
  QLabel* FSeparatorLabels[2] = {};
  QListWidget* FList = nullptr;
  QPushButton* FSearchButton = nullptr;
  QPushButton* FOKButton = nullptr;
  QPushButton* FNewButton = nullptr;
  QPushButton* FEditButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};

}  // namespace corvandel
