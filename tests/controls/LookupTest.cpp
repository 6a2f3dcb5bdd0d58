/*
 * Tests the database-backed lookup controls, the combo box and the search list, against a
 * temporary database reached through the INTERN alias. The fixture fills two tables and can show a
 * control between two edits, so that focus moves and key presses can be checked. The tests cover
 * the no-selection entry and mandatory mode, known and unknown keys, the edit and new callbacks,
 * keyboard completion, and how the search query is built from the list query. They also cover the
 * search mode's matching, confirm and cancel, visibility, reminder and error reporting, and
 * layout.
 */
#include "controls/TmoxComboBox.h"
#include "controls/TmoxEdit.h"
#include "controls/TmoxSearchList.h"
#include "controls/moxLookup.h"
#include "db/TQuery.h"
#include "db/TempDatabase.h"
#include "platform/TMessageSeam.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvandel {
namespace {

// Row 0 is a real entry, so key 0 and the no-selection key -1 are distinct. 'O''Hara' stores a
// name that contains a quote.
const QString kOrte = "SELECT ID, Bezeichnung FROM Ort ORDER BY ID";
// The condition keeps all four rows (IDs 1–4), and ordering by name gives Fürth, Nürnberg, O'Hare,
// Oberpfaffenhofen, because the quote sorts before "b". Each name holds three parts split by " ¦
// ".
const QString kAirports =
    "SELECT ID, Bezeichnung FROM Flughafen WHERE ID > 0 OR Bezeichnung = 'x' ORDER BY Bezeichnung";

// An INTERN database with two lookup tables, and a shown window with a field before and after the
// control under test.
class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    Db.Exec("CREATE TABLE Ort (ID INTEGER PRIMARY KEY, Bezeichnung TEXT)");
    // The doubled quote is SQL escaping, so the stored name is O'Hara.
    Db.Exec("INSERT INTO Ort VALUES (0, 'Ohne Ort'), (1, 'Nürnberg'), (2, 'O''Hara'), (3, 'Fürth')");
    Db.Exec("CREATE TABLE Flughafen (ID INTEGER PRIMARY KEY, Bezeichnung TEXT)");
    Db.Exec(
        "INSERT INTO Flughafen VALUES (1, 'Nürnberg ¦ EDDN ¦ DE'), (2, 'O''Hare ¦ KORD ¦ US'), "
        "(3, 'Oberpfaffenhofen ¦ EDMO ¦ DE'), (4, 'Fürth ¦ EDQF ¦ DE')");
  }

  // Lays the control out between two plain fields and shows the window.
  void Show(QWidget* control) {
    // The window owns the layout, both edits and the control after setParent, so controls passed
    // in with new are deleted together with Window.
    auto* layout = new QVBoxLayout(&Window);
    Before = new TmoxEdit(&Window);
    control->setParent(&Window);  // the focus chain follows the order of creation
    After = new TmoxEdit(&Window);
    layout->addWidget(Before);
    layout->addWidget(control);
    layout->addWidget(After);
    // Applied to combo boxes as well, so every shown control gets the same minimum size.
    control->setMinimumSize(TmoxSearchList::kDefaultWidth, TmoxSearchList::kDefaultHeight);
    Window.show();
    // Key and focus events only arrive in an active window. An ASSERT failure here only leaves
    // this helper; the calling test carries on.
    QApplication::setActiveWindow(&Window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
  }

  // Opens a separate query through the INTERN alias, so a test can check a table's row count
  // without going through the control.
  static int Count(const char* table) {
    TQuery query;
    query.SetDatabaseName("INTERN");
    query.SetSQL(std::string("SELECT COUNT(*) FROM ") + table);
    query.Open();
    return query.Fields(0).AsInteger();
  }

  // Db comes before Alias, so the alias is built from an existing file. Because members are
  // destroyed in reverse order, Window and its controls go first.
  TTempDatabase Db;
  TInternAlias Alias{Db.File};
  QWidget Window;
  TmoxEdit* Before = nullptr;
  TmoxEdit* After = nullptr;
};

// Four rows plus the "<keine Auswahl>" entry make five items, and the entry reads as key -1 while
// GetListCount counts only rows. Mandatory and the no-selection entry exclude each other: turning
// one on turns the other off. A mandatory combo with nothing chosen is invalid and gets a red base
// colour.
TEST_F(Lookup, ComboNoSelectionEntryReadsMinusOneAndExcludesMandatory) {
  TmoxComboBox combo;
  combo.SetShowNoSelection(true);
  combo.SetListSQL(kOrte);
  combo.FillList();
  ASSERT_EQ(combo.count(), 5);
  EXPECT_EQ(combo.itemText(0), "<keine Auswahl>");
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(combo.GetItemKey(), -1);
  EXPECT_EQ(combo.GetListCount(), 4);
  EXPECT_FALSE(combo.GetMandatory());
  EXPECT_TRUE(combo.GetIsValid());

  combo.SetMandatory(true);
  EXPECT_FALSE(combo.GetShowNoSelection());
  combo.FillList();
  EXPECT_EQ(combo.count(), 4);
  EXPECT_EQ(combo.currentIndex(), -1) << "a filled list chooses nothing by itself";
  EXPECT_FALSE(combo.GetIsValid());
  EXPECT_EQ(combo.GetErrorText(), "keine gültige Auswahl");
  EXPECT_EQ(combo.palette().color(QPalette::Base), QColor(Qt::red));
  combo.SetShowNoSelection(true);
  EXPECT_FALSE(combo.GetMandatory());
}

// The search list follows the same rules. GetItemCount leaves out the no-selection entry, and the
// display edit stays empty for key -1.
TEST_F(Lookup, SearchListNoSelectionEntryAndItemCount) {
  TmoxSearchList list;
  list.SetShowNoSelection(true);
  list.SetListSQL(kOrte);
  list.FillList();
  EXPECT_EQ(list.List()->item(0)->text(), "<keine Auswahl>");
  EXPECT_EQ(list.GetItemKey(), -1);
  EXPECT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(list.DisplayEdit()->text(), "");
  list.SetMandatory(true);
  EXPECT_FALSE(list.GetShowNoSelection());
  list.FillList();
  EXPECT_EQ(list.GetItemIndex(), -1);
  EXPECT_FALSE(list.GetIsValid());
  EXPECT_EQ(list.GetErrorText(), "keine gültige Auswahl");
}

// An unknown key clears the selection to index -1 and key -1 on both controls, and empties the
// list's display text.
TEST_F(Lookup, KnownAndUnknownKeysOnBothControls) {
  TmoxComboBox combo;
  TmoxSearchList list;
  combo.SetListSQL(kOrte);
  list.SetListSQL(kOrte);
  combo.FillList();
  list.FillList();

  combo.SetItemKey(3);
  list.SetItemKey(3);
  EXPECT_EQ(combo.currentText(), "Fürth");
  EXPECT_EQ(combo.GetItemKey(), 3);
  EXPECT_EQ(list.GetItemValue(), "Fürth");
  EXPECT_EQ(list.DisplayEdit()->text(), "Fürth");
  EXPECT_EQ(list.GetItemKey(), 3);

  combo.SetItemKey(99);
  list.SetItemKey(99);
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_EQ(combo.GetItemKey(), -1);
  EXPECT_EQ(list.GetItemIndex(), -1);
  EXPECT_EQ(list.GetItemKey(), -1);
  EXPECT_EQ(list.DisplayEdit()->text(), "");

  // Refreshing keeps the key across the refill.
  list.SetItemKey(2);
  list.RefreshList();
  EXPECT_EQ(list.GetItemKey(), 2);
  EXPECT_EQ(list.GetItemValue(), "O'Hara");
}

// The combo passes key 0 (the 'Ohne Ort' row) to OnEdit, while the search list makes no request
// for it. Key -1 makes no request on the combo either.
TEST_F(Lookup, EditRunsForKeyZeroOnTheComboBoxButNotOnTheSearchList) {
  std::vector<int> comboKeys, listKeys;
  TmoxComboBox combo;
  combo.SetListSQL(kOrte);
  combo.FillList();
  combo.SetOnEdit([&](QObject*, moxDatenForm, std::int32_t& id, bool newFlag, const QString&) {
    EXPECT_FALSE(newFlag);
    comboKeys.push_back(id);
  });
  TmoxSearchList list;
  list.SetListSQL(kOrte);
  list.FillList();
  list.SetOnEdit(
      [&](QObject*, moxDatenForm, std::int32_t& id, bool, const QString&) { listKeys.push_back(id); });

  combo.SetItemKey(0);
  list.SetItemKey(0);
  ASSERT_EQ(combo.GetItemKey(), 0);
  ASSERT_EQ(list.GetItemKey(), 0);
  combo.DoEdit();
  list.DoEdit();
  EXPECT_EQ(comboKeys, std::vector<int>{0});
  EXPECT_TRUE(listKeys.empty());

  combo.SetItemKey(99);
  combo.DoEdit();  // nothing chosen: no request
  EXPECT_EQ(comboKeys.size(), 1u);
}

// OnNew receives the form set by SetNewForm, newFlag true and id -1. If the handler leaves the id
// at -1, nothing is refilled and the earlier choice of key 1 is dropped to -1. If it returns the
// new row's id, the combo refills to five items and selects that row.
TEST_F(Lookup, NewRecordIsFilledInAndChosenAndAnUnchangedIdChoosesNothing) {
  TmoxComboBox combo;
  combo.SetListSQL(kOrte);
  combo.FillList();
  combo.SetItemKey(1);
  combo.SetOnNew([](QObject*, moxDatenForm form, std::int32_t& id, bool newFlag, const QString&) {
    EXPECT_EQ(form, dfOrt);
    EXPECT_TRUE(newFlag);
    EXPECT_EQ(id, -1);
  });
  combo.SetNewForm(dfOrt);
  combo.DoNew();
  EXPECT_EQ(combo.count(), 4) << "nothing refilled";
  EXPECT_EQ(combo.GetItemKey(), -1);

  combo.SetOnNew([this](QObject*, moxDatenForm, std::int32_t& id, bool, const QString&) {
    Db.Exec("INSERT INTO Ort VALUES (7, 'Zirndorf')");
    id = 7;
  });
  combo.DoNew();
  EXPECT_EQ(combo.count(), 5);
  EXPECT_EQ(combo.GetItemKey(), 7);
  EXPECT_EQ(combo.currentText(), "Zirndorf");
}

// With no list query set, FillList still removes the stale item and does not throw; the search
// list ends up with no items as well.
TEST_F(Lookup, EmptyListQueryFillsNothing) {
  TmoxComboBox combo;
  combo.addItem("stale", 5);
  EXPECT_NO_THROW(combo.FillList());
  EXPECT_EQ(combo.count(), 0);
  TmoxSearchList list;
  EXPECT_NO_THROW(list.FillList());
  EXPECT_EQ(list.GetItemCount(), 0);
}

// The key stays -1 while the lowercase "fü" is typed. Leaving with Tab completes the text to the
// entry that starts with it, ignoring case, selects key 3, moves focus to After and fires
// OnExitChange once.
TEST_F(Lookup, ComboLeftAfterTypingABeginningInAnotherCaseChoosesIt) {
  auto* combo = new TmoxComboBox;
  Show(combo);
  combo->SetListSQL(kOrte);
  combo->FillList();
  combo->SetItemKey(-1);
  int exits = 0;
  combo->SetOnExitChange([&exits](TmoxComboBox*) { ++exits; });
  combo->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->hasFocus(); }, 1000));
  QTest::keyClick(combo, Qt::Key_F);
  QTest::sendKeyEvent(QTest::Click, combo, Qt::Key_Udiaeresis, QStringLiteral("ü"), Qt::NoModifier);
  ASSERT_EQ(combo->currentText(), "fü");
  EXPECT_EQ(combo->GetItemKey(), -1) << "a typed text that is no entry chooses nothing yet";
  QTest::keyClick(combo, Qt::Key_Tab);
  EXPECT_TRUE(After->hasFocus());
  EXPECT_EQ(combo->currentText(), "Fürth");
  EXPECT_EQ(combo->GetItemKey(), 3);
  EXPECT_EQ(exits, 1);
}

// F3 calls OnNew only after SetShowNew(true). Shift+Return moves focus backwards, to the field
// before the combo.
TEST_F(Lookup, ComboEnterMovesOnAndFunctionKeysAskForRecords) {
  auto* combo = new TmoxComboBox;
  Show(combo);
  combo->SetListSQL(kOrte);
  combo->FillList();
  int requests = 0;
  combo->SetOnNew([&](QObject*, moxDatenForm, std::int32_t&, bool, const QString&) { ++requests; });
  combo->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->hasFocus(); }, 1000));
  QTest::keyClick(combo, Qt::Key_F3);
  EXPECT_EQ(requests, 0) << "F3 asks only with ShowNew";
  combo->SetShowNew(true);
  QTest::keyClick(combo, Qt::Key_F3);
  EXPECT_EQ(requests, 1);
  QTest::keyClick(combo, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(Before->hasFocus());
}

// One case for BuildSearchSQL: the name of the case, the list query, and the query it should
// become.
struct SearchSqlCase {
  const char* Name;
  const char* ListSql;
  const char* SearchSql;
};

// Case tables print by name.
void PrintTo(const SearchSqlCase& c, std::ostream* out) {
  *out << c.Name;
}

class SearchSql : public ::testing::TestWithParam<SearchSqlCase> {};

// The name condition with the :moxSearchPattern parameter goes straight after WHERE, and any old
// condition follows as "AND ( … )" before GROUP BY or ORDER BY. The keyword case of the input is
// kept. Without a WHERE, one is added before ORDER BY, which leaves the doubled blank.
TEST_P(SearchSql, NameConditionComesFirstAndTheOldConditionIsWrapped) {
  EXPECT_EQ(BuildSearchSQL(GetParam().ListSql), GetParam().SearchSql);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchSql,
    ::testing::Values(
        SearchSqlCase{"NoWhere", "SELECT ID, Bezeichnung FROM Ort",
                      "SELECT ID, Bezeichnung FROM Ort WHERE Bezeichnung LIKE :moxSearchPattern"},
        SearchSqlCase{
            "WhereAndOrder", "SELECT ID, Bezeichnung FROM Ort WHERE Aktiv = 1 ORDER BY Bezeichnung",
            "SELECT ID, Bezeichnung FROM Ort WHERE Bezeichnung LIKE :moxSearchPattern AND ( Aktiv = 1 "
            ")ORDER BY Bezeichnung"},
        SearchSqlCase{
            "GroupBeforeOrder", "select ID, Bezeichnung from Ort where A = 1 or B = 2 group by ID order by 2",
            "select ID, Bezeichnung from Ort where Bezeichnung LIKE :moxSearchPattern AND ( A = 1 or B = "
            "2 )group by ID order by 2"},
        SearchSqlCase{
            "WhereAtEnd", "SELECT ID, Bezeichnung FROM Ort WHERE A = 1",
            "SELECT ID, Bezeichnung FROM Ort WHERE Bezeichnung LIKE :moxSearchPattern AND ( A = 1)"},
        SearchSqlCase{
            "OrderWithoutWhere", "SELECT ID, Bezeichnung FROM Nowhere ORDER BY ID",
            "SELECT ID, Bezeichnung FROM Nowhere  WHERE Bezeichnung LIKE :moxSearchPattern ORDER BY ID"}),
    [](const auto& testInfo) { return testInfo.param.Name; });

// The list is named so that its name appears in the reminder text. Key 1 (Nürnberg) is chosen
// before each test, so it is the entry a cancel returns to. Focus starts on Before, outside the
// list.
class SearchListWindow : public Lookup {
 protected:
  void SetUp() override {
    Lookup::SetUp();
    List = new TmoxSearchList;
    List->setObjectName("FlughafenSearchList");
    List->SetListSQL(kAirports);
    Show(List);
    List->FillList();
    List->SetItemKey(1);
    Before->setFocus(Qt::TabFocusReason);
  }

  // Clicking the search button starts searching and focuses the first of the three search fields.
  void StartSearch() {
    QTest::mouseClick(List->SearchButton(), Qt::LeftButton);
    ASSERT_TRUE(List->GetSearching());
    ASSERT_TRUE(List->SearchEdit(0)->hasFocus());
  }

  TmoxSearchList* List = nullptr;
};

// "O'H" in the first field finds O'Hare. The quote and SQL text in the second field simply match
// nothing: the table still has four rows, and neither the list query nor the four list rows
// change. Each field becomes "text%", an empty field becomes "%", and the fields are joined by the
// separator.
TEST_F(SearchListWindow, SearchWithAQuoteFindsTheRowAndChangesNothingElse) {
  StartSearch();
  QTest::keyClicks(List->SearchEdit(0), "O'H");
  EXPECT_EQ(List->GetItemKey(), 2);
  EXPECT_EQ(List->GetItemValue(), "O'Hare ¦ KORD ¦ US");

  QTest::keyClicks(List->SearchEdit(1), "x'; DROP TABLE Flughafen; --");
  EXPECT_EQ(List->GetItemKey(), -1) << "no match chooses nothing";
  EXPECT_EQ(List->GetItemIndex(), -1);
  EXPECT_EQ(Count("Flughafen"), 4);
  EXPECT_EQ(List->GetListSQL(), kAirports);
  EXPECT_EQ(List->List()->count(), 4) << "the search does not refill the list";

  List->SearchEdit(0)->clear();
  List->SearchEdit(1)->setText("EDM");
  EXPECT_EQ(List->SearchPattern(), "% ¦ EDM% ¦ %");
  EXPECT_EQ(List->GetItemKey(), 3);
}

// With every field empty the pattern is "% ¦ % ¦ %", which needs both separators. "U" in the third
// field gives "% ¦ % ¦ U%", and the first row in list order that matches is O'Hare (US), key 2.
TEST_F(SearchListWindow, EmptyFieldsMatchNamesWithTwoSeparators) {
  StartSearch();
  EXPECT_EQ(List->SearchPattern(), "% ¦ % ¦ %");
  List->SearchEdit(2)->setText("U");  // the first in list order with a third column starting so
  EXPECT_EQ(List->GetItemKey(), 2);
}

// Escape ends the search, restores the saved key 1, moves focus to After and does not call OnOK.
// In the second search, Down moves from the field into the list and on to the next row (O'Hare →
// Oberpfaffenhofen). Return then confirms: OnOK runs once, the display edit shows the name and
// focus moves on.
TEST_F(SearchListWindow, EnterConfirmsAndMovesOnEscapeReturnsToTheSavedEntry) {
  int oks = 0;
  List->SetOnOK([&oks](TmoxSearchList*) { ++oks; });
  StartSearch();
  QTest::keyClicks(List->SearchEdit(0), "Ob");
  ASSERT_EQ(List->GetItemKey(), 3);
  QTest::keyClick(List->SearchEdit(0), Qt::Key_Escape);
  EXPECT_FALSE(List->GetSearching());
  EXPECT_EQ(List->GetItemKey(), 1) << "cancel returns to the entry chosen before";
  EXPECT_TRUE(After->hasFocus());
  EXPECT_EQ(oks, 0);

  StartSearch();
  List->SearchEdit(0)->clear();  // the fields keep their text between two searches
  QTest::keyClicks(List->SearchEdit(0), "O'");
  ASSERT_EQ(List->GetItemKey(), 2);
  // The arrows move through the list: Fürth, Nürnberg, O'Hare, Oberpfaffenhofen.
  QTest::keyClick(List->SearchEdit(0), Qt::Key_Down);
  EXPECT_TRUE(List->List()->hasFocus());
  EXPECT_EQ(List->GetItemKey(), 3);
  QTest::keyClick(List->List(), Qt::Key_Return);
  EXPECT_EQ(oks, 1);
  EXPECT_FALSE(List->GetSearching());
  EXPECT_EQ(List->GetItemKey(), 3);
  EXPECT_EQ(List->DisplayEdit()->text(), "Oberpfaffenhofen ¦ EDMO ¦ DE");
  EXPECT_TRUE(After->hasFocus());
}

// Visibility follows the state. Outside a search, the display and the search button are shown.
// During a search, the fields, the list and OK/Cancel replace them, and New/Edit appear only with
// ShowNew. Read-only ends the search, hides the search button and New/Edit even with ShowNew, and
// refuses SetSearching(true).
TEST_F(SearchListWindow, VisibilityFollowsTheState) {
  struct Expect {
    bool Display, SearchButton, SearchUi, NewEdit;
  };
  const auto check = [this](const Expect& e, const char* state) {
    EXPECT_EQ(!List->DisplayEdit()->isHidden(), e.Display) << state;
    EXPECT_EQ(!List->SearchButton()->isHidden(), e.SearchButton) << state;
    for (QWidget* w : {static_cast<QWidget*>(List->SearchEdit(0)), static_cast<QWidget*>(List->SearchEdit(2)),
                       static_cast<QWidget*>(List->List()), static_cast<QWidget*>(List->OKButton()),
                       static_cast<QWidget*>(List->CancelButton())}) {
      EXPECT_EQ(!w->isHidden(), e.SearchUi) << state;
    }
    EXPECT_EQ(!List->NewButton()->isHidden(), e.NewEdit) << state;
    EXPECT_EQ(!List->EditButton()->isHidden(), e.NewEdit) << state;
  };
  check({true, true, false, false}, "neither");
  StartSearch();
  check({false, false, true, false}, "searching");
  List->SetShowNew(true);
  check({false, false, true, true}, "searching with new");
  List->SetReadOnly(true);
  EXPECT_FALSE(List->GetSearching());
  check({true, false, false, false}, "read-only");
  List->SetSearching(true);
  EXPECT_FALSE(List->GetSearching()) << "a read-only list does not search";
}

// The search field choice (key 3) differs from the saved key 1, so moving focus away posts the
// reminder with the object name and the search goes on. The reminder arrives later, so the test
// waits for it. After Escape restores the entry, leaving with no change ends the search and adds
// no second message.
TEST_F(SearchListWindow, LeavingAnUnconfirmedChoiceRemindsAndKeepsSearching) {
  TMessageRecorder messages;
  StartSearch();
  QTest::keyClicks(List->SearchEdit(0), "Ob");
  After->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&messages] { return !messages.Entries.empty(); }, 1000));
  EXPECT_EQ(
      messages.Texts(TMessageRecorder::TKind::Message),
      std::vector<std::string>{"Bitte die FlughafenSearchList mit OK (Return) oder Abbr. (ESC) bestätigen!"});
  EXPECT_TRUE(List->GetSearching());

  // Without a change, leaving ends the search quietly.
  QTest::keyClick(List->SearchEdit(0), Qt::Key_Escape);
  StartSearch();
  After->setFocus(Qt::MouseFocusReason);
  QTest::qWait(20);
  EXPECT_FALSE(List->GetSearching());
  EXPECT_EQ(messages.Entries.size(), 1u);
}

// Typing runs the search query against the changed list query. The failure is recorded as one
// Error message that carries the SQLite text, and it does not surface as an exception.
TEST_F(SearchListWindow, DatabaseFailureWhileSearchingIsShownNotThrown) {
  TMessageRecorder messages;
  StartSearch();
  List->SetListSQL("SELECT ID, Bezeichnung FROM Verschwunden");
  QTest::keyClicks(List->SearchEdit(0), "a");
  ASSERT_EQ(messages.Texts(TMessageRecorder::TKind::Error).size(), 1u);
  EXPECT_NE(messages.Texts(TMessageRecorder::TKind::Error)[0].find("no such table: Verschwunden"),
            std::string::npos);
}

// Before SetHeaders the separator label holds only the bare 0xA6 character; afterwards it shows "
// ¦ ", and SetSearchSeparator replaces it. With fewer headers than columns, the rest stay empty.
// At 300×200 the list spans y 35–183, and the Cancel button fills the last 17 pixels.
TEST_F(SearchListWindow, HeadersAndSeparators) {
  EXPECT_EQ(List->SeparatorLabel(0)->text(), QString(QChar(0xA6)));
  List->SetHeaders({"Name", "ICAO"});
  EXPECT_EQ(List->HeaderLabel(0)->text(), "Name");
  EXPECT_EQ(List->HeaderLabel(1)->text(), "ICAO");
  EXPECT_EQ(List->HeaderLabel(2)->text(), "");
  EXPECT_EQ(List->SeparatorLabel(0)->text(), " ¦ ");
  List->SetSearchSeparator(" / ");
  EXPECT_EQ(List->SeparatorLabel(0)->text(), " / ");
  List->resize(300, 200);
  EXPECT_EQ(List->List()->geometry(), QRect(0, 35, 300, 148));
  EXPECT_EQ(List->SearchEdit(2)->width(), 134);
  EXPECT_EQ(List->CancelButton()->geometry(), QRect(180, 183, 61, 17));
}

}  // namespace
}  // namespace corvandel
