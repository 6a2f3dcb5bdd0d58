/*
 * Tests TmoxComponentPanel, which binds child controls to record fields by their object names and
 * moves values between those controls and the records in its TmoxObjectList when IO(ioLoad) or
 * IO(ioStore) is called. TRecord is an in-memory TmoxDataObject that counts its writes, so a test
 * can tell whether a store reached a record. The Panel fixture places edits and a check box on the
 * panel, some of them inside a group box. Each test then adds records with Use before calling IO.
 * Further tests cover display-only mode, field-name extraction, filling labels from a TQuery
 * dataset, and how the object list combines one field across several records.
 */
#include "controls/EConvertError.h"
#include "controls/TmoxComboBox.h"
#include "controls/TmoxComponentPanel.h"
#include "controls/TmoxDataObject.h"
#include "controls/TmoxEdit.h"
#include "controls/TmoxLabel.h"
#include "controls/TmoxObjectList.h"
#include "controls/TmoxOptionLabel.h"
#include "controls/TmoxRadioGroup.h"
#include "db/TQuery.h"
#include "db/TempDatabase.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <map>

namespace corvandel {
namespace {

// A record with named fields, as the owner's data classes would be.
class TRecord final : public TmoxDataObject {
 public:
  // An unknown field reads as a null QVariant, and the lookup adds no entry to Fields.
  QVariant GetFieldValue(const QString& fieldName) const override {
    const auto found = Fields.find(fieldName);
    return found == Fields.end() ? QVariant() : found->second;
  }
  // Every write bumps Writes, even one that stores an unchanged value; the display-only and
  // dataset tests rely on this to prove that nothing was stored.
  void SetFieldValue(const QString& fieldName, const QVariant& value) override {
    Fields[fieldName] = value;
    ++Writes;
  }
  std::map<QString, QVariant> Fields;
  int Writes = 0;
};

// Creates a control owned by parent and names it; the name is what binds the control to a field,
// e.g. "PreisEdit" binds to "Preis".
template <typename T>
T* Place(QWidget* parent, const QString& name) {
  auto* control = new T(parent);
  control->setObjectName(name);
  return control;
}

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    // A and B agree on every field except Name, so loading both shows how controls treat agreeing
    // and differing values.
    A.Fields = {{"Preis", 12.5}, {"Rabatt", 0.075}, {"Name", QString("Anna")}, {"Ort", 3}, {"Aktiv", true}};
    B.Fields = {{"Preis", 12.5}, {"Rabatt", 0.075}, {"Name", QString("Bernd")}, {"Ort", 3}, {"Aktiv", true}};
    Price = Place<TmoxEdit>(&P, "PreisEdit");
    Price->SetDataType(moxFloat);
    // AllowMulti keeps this edit editable while several records are loaded; Name lacks it and
    // becomes read-only then.
    Price->SetAllowMulti(true);
    Name = Place<TmoxEdit>(&P, "NameEdit");
    auto* box = Place<QGroupBox>(&P, "Rahmen");
    Discount = Place<TmoxEdit>(box, "RabattEdit");  // found through the group box
    // As a percent edit it shows the stored 0.075 as 7,50.
    Discount->SetDataType(moxPercent);
    Active = Place<QCheckBox>(box, "AktivCheckBox");
  }

  // Adds the records to the panel's object list in the given order; IO reads and writes them
  // through that list.
  void Use(std::initializer_list<TRecord*> records) {
    for (TRecord* record : records)
      P.GetObjectList()->Add(record);
  }

  TRecord A, B;
  // Declared after A and B, so it is destroyed before the records it refers to; the control
  // pointers below are its Qt children and are deleted with it.
  TmoxComponentPanel P;
  TmoxEdit* Price = nullptr;
  TmoxEdit* Name = nullptr;
  TmoxEdit* Discount = nullptr;
  QCheckBox* Active = nullptr;
};

TEST_F(Panel, SharedFieldsArePaintedByAgreementAndUnchangedEmptyKeepsBothValues) {
  Use({&A, &B});
  // Both records hold Preis 12.5, so the edit shows it with a decimal comma and two places, in the
  // shared-same colour.
  ASSERT_TRUE(P.IO(ioLoad));
  EXPECT_EQ(Price->text(), "12,50");
  EXPECT_EQ(Price->GetColor(), TmoxComponentPanel::kSharedSameColor);
  EXPECT_FALSE(Price->GetReadOnly());
  EXPECT_TRUE(Name->GetReadOnly()) << "a shared field without AllowMulti is read-only";
  // Name differs between Anna and Bernd, so the edit is left empty.
  EXPECT_EQ(Name->text(), "");
  EXPECT_TRUE(Active->isChecked());

  // Once Preis differs, reloading empties the edit and paints it in the shared-different colour.
  B.Fields["Preis"] = 14.0;
  ASSERT_TRUE(P.IO(ioLoad));
  EXPECT_EQ(Price->text(), "");
  EXPECT_EQ(Price->GetColor(), TmoxComponentPanel::kSharedDifferentColor);
  // Storing an untouched empty edit over differing values writes nothing back, so each record
  // keeps its own Preis, and the read-only Name is not written either.
  ASSERT_TRUE(P.IO(ioStore));
  EXPECT_EQ(A.Fields["Preis"], QVariant(12.5));
  EXPECT_EQ(B.Fields["Preis"], QVariant(14.0));
  EXPECT_EQ(A.Fields["Name"], QVariant(QString("Anna")));

  // Typed text is stored into every record as the string the edit holds, not as a number.
  Price->setText("15");
  ASSERT_TRUE(P.IO(ioStore));
  EXPECT_EQ(A.Fields["Preis"], QVariant(QString("15")));
  EXPECT_EQ(B.Fields["Preis"], QVariant(QString("15")));
}

TEST_F(Panel, PercentEditShowsAndStoresHundredths) {
  Use({&A});
  ASSERT_TRUE(P.IO(ioLoad));
  // The shown text is the value times a hundred with two decimals.
  EXPECT_EQ(Discount->text(), "7,50");
  ASSERT_TRUE(P.IO(ioStore));
  // Storing divides by a hundred again, so the round trip keeps 0.075.
  EXPECT_DOUBLE_EQ(A.Fields["Rabatt"].toDouble(), 0.075);
  // Text that is no number makes storing throw EConvertError instead of returning false.
  Discount->setText("abc");
  try {
    P.IO(ioStore);
    FAIL() << "no conversion error";
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "'abc' ist kein gültiger Gleitkommawert");
  }
}

TEST_F(Panel, DisplayOnlyRefusesToStoreAndMakesEditsReadOnly) {
  Use({&A});
  // Display-only mode paints the panel background white and makes the loaded edit read-only.
  P.SetDisplayOnly(true);
  EXPECT_EQ(P.palette().color(QPalette::Window), QColor(Qt::white));
  ASSERT_TRUE(P.IO(ioLoad));
  EXPECT_TRUE(Price->GetReadOnly());
  A.Writes = 0;
  // Storing returns false before any record is written, as the reset Writes counter shows.
  EXPECT_FALSE(P.IO(ioStore));
  EXPECT_EQ(A.Writes, 0);
  // Without an object list, loading returns false.
  P.SetObjectList(nullptr);
  EXPECT_FALSE(P.IO(ioLoad));
}

TEST_F(Panel, NamesBindControlsAndAComboWithoutKindWordIsSkipped) {
  // ExtractFieldName strips the kind word from the end of the name; a name without that word gives
  // an empty field name.
  EXPECT_EQ(TmoxComponentPanel::ExtractFieldName("PreisEdit", "Edit"), "Preis");
  EXPECT_EQ(TmoxComponentPanel::ExtractFieldName("Preis", "Edit"), "");
  // The item data is the key compared with the field value, so Ort 3 selects Fürth.
  auto* combo = Place<TmoxComboBox>(&P, "OrtComboBox");
  combo->addItem("Fürth", 3);
  combo->addItem("Zirndorf", 9);
  // Auswahl ends in no kind word, so the panel skips this combo and its index of -1 stays.
  auto* stray = Place<TmoxComboBox>(&P, "Auswahl");
  stray->addItem("x", 3);
  stray->setCurrentIndex(-1);
  auto* loose = Place<TmoxEdit>(&P, "Freitext");
  // Gives the empty field name a value, so the loose edit, which binds to that name, has something
  // to show.
  A.Fields[""] = QString("ohne Namen");
  auto* label = Place<TmoxLabel>(&P, "AnzeigeLabel");
  // The label then shows Name's value rather than that of the field its object name would give.
  label->SetFieldname("Name");
  auto* radio = Place<TmoxRadioGroup>(&P, "OrtRadioGroup");
  radio->SetItems({"Fürth", "Zirndorf"});
  // Radio values are strings; Ort 3 matches "3" and selects index 0.
  radio->SetValues({"3", "9"});
  // A plain QTextEdit whose name ends in RichText is bound too, through its plain text.
  auto* rich = Place<QTextEdit>(&P, "NameRichText");
  Use({&A});

  ASSERT_TRUE(P.IO(ioLoad));
  EXPECT_EQ(combo->GetItemKey(), 3);
  EXPECT_EQ(stray->currentIndex(), -1);
  EXPECT_EQ(loose->text(), "ohne Namen") << "an edit without its kind word binds to the empty name";
  EXPECT_EQ(label->text(), "Anna");
  EXPECT_EQ(radio->GetItemIndex(), 0);
  EXPECT_EQ(rich->toPlainText(), "Anna");

  combo->SetItemKey(9);
  radio->SetItemIndex(1);
  rich->setPlainText("Anne");
  ASSERT_TRUE(P.IO(ioStore));
  // The combo stores 9 and the radio group then stores the string "9"; the stored string shows
  // which one wrote last.
  EXPECT_EQ(A.Fields["Ort"], QVariant(QString("9"))) << "the radio group stores after the combo box";
  EXPECT_TRUE(A.Fields["Name"].toString().contains("Anne"));
}

// With a dataset set, loading reads the query's current row into labels that sit directly on the
// panel, matching columns by the field name taken from each label's object name.
TEST(PanelDataSet, FillsOnlyLabelsOnThePanelAndStoresNothing) {
  TTempDatabase db;
  db.Exec("CREATE TABLE Film (Titel TEXT, Status INTEGER, Laenge REAL)");
  db.Exec("INSERT INTO Film VALUES ('Metropolis', 2, 153.5)");
  TQuery query;
  query.SetDatabaseName(db.File);
  query.SetSQL("SELECT * FROM Film");
  query.Open();

  TRecord record;
  // The record's own Titel shows that the dataset, not the object list, fills the label.
  record.Fields = {{"Titel", QString("alt")}};
  TmoxComponentPanel panel;
  panel.GetObjectList()->Add(&record);
  auto* title = Place<TmoxLabel>(&panel, "TitelLabel");
  auto* length = Place<TmoxLabel>(&panel, "LaengeLabel");
  // A float label shows 153.5 with a decimal comma and without padding to two places.
  length->SetDataType(moxFloat);
  // The option label takes the integer 2 as its key and stays enabled while the query has a row.
  auto* status = Place<TmoxOptionLabel>(&panel, "StatusOptionLabel");
  auto* edit = Place<TmoxEdit>(&panel, "TitelEdit");
  auto* box = Place<QGroupBox>(&panel, "Rahmen");
  auto* nested = Place<TmoxLabel>(box, "TitelLabel");
  panel.SetDataSet(&query);

  ASSERT_TRUE(panel.IO(ioLoad));
  EXPECT_EQ(title->text(), "Metropolis");
  EXPECT_EQ(length->text(), "153,5");
  EXPECT_EQ(status->GetItemKey(), 2);
  EXPECT_TRUE(status->isEnabled());
  EXPECT_EQ(edit->text(), "") << "edits are not filled from a dataset";
  EXPECT_EQ(nested->text(), "") << "only controls directly on the panel";
  edit->setText("neu");
  // Storing succeeds, but with a dataset set it writes nothing to the record, even after the edit
  // changed.
  ASSERT_TRUE(panel.IO(ioStore));
  EXPECT_EQ(record.Writes, 0);

  // After closing the query, loading clears the labels and disables the option label.
  query.Close();
  ASSERT_TRUE(panel.IO(ioLoad));
  EXPECT_EQ(title->text(), "");
  EXPECT_FALSE(status->isEnabled());
}

TEST(ObjectList, CombinedValueAndSetOnAll) {
  TRecord a, b, c;
  a.Fields["x"] = 1;
  b.Fields["x"] = 1;
  c.Fields["x"] = 2;
  TmoxObjectList list;
  // An empty list gives an empty string, not a null variant.
  EXPECT_EQ(list.GetFieldValue("x").Value, QVariant(QString()));
  list.Add(&a);
  MVV value = list.GetFieldValue("x");
  // A single record gives its value and is not Multi.
  EXPECT_FALSE(value.Multi);
  EXPECT_EQ(value.Value, QVariant(1));
  list.Add(&b);
  value = list.GetFieldValue("x");
  // Two agreeing records are Multi but do not Differ.
  EXPECT_TRUE(value.Multi);
  EXPECT_FALSE(value.Differ);
  list.Add(&c);
  value = list.GetFieldValue("x");
  // A third, differing record sets Differ, and the combined value becomes an empty string.
  EXPECT_TRUE(value.Differ);
  EXPECT_EQ(value.Value, QVariant(QString()));
  // Setting an empty string over the differing values leaves c at 2, whereas a real value is
  // written to every record.
  list.SetFieldValue("x", QString());
  EXPECT_EQ(c.Fields["x"], QVariant(2));
  list.SetFieldValue("x", 5);
  EXPECT_EQ(a.Fields["x"], QVariant(5));
  EXPECT_EQ(c.Fields["x"], QVariant(5));
}

}  // namespace
}  // namespace corvandel
