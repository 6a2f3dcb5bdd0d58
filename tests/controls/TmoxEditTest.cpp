/*
 * Tests TmoxEdit, a line edit typed by a moxDataType: how it filters typed characters, validates
 * and paints its text, handles Enter, Tab and clipboard keys, reports a changed text on leaving,
 * and behaves when read-only or reset. EditWindow shows three edits in an active window so that
 * focus really moves. Two parameterized suites run case tables for character filtering and for
 * validation. EditDialog places edits in a QDialog with a default button to test how Enter and
 * Escape reach the dialog, and tests that need no focus use a lone TmoxEdit.
 */
#include "controls/TmoxEdit.h"
#include "controls/moxLook.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace corvandel {
namespace {

// A window with three typed edits in tab order, shown and active so that focus moves for real.
class EditWindow : public ::testing::Test {
 protected:
  // Edits enter the layout in order, which is also their tab order; the window must be active
  // before any edit can take focus.
  void SetUp() override {
    auto* layout = new QVBoxLayout(&Window);
    for (auto*& edit : Edits) {
      edit = new TmoxEdit(&Window);
      layout->addWidget(edit);
    }
    Window.show();
    QApplication::setActiveWindow(&Window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
  }

  // Focus arrives through the event loop, hence the wait of up to a second; an ASSERT failure here
  // leaves only this helper, not the calling test.
  void Focus(TmoxEdit* edit) {
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }, 1000));
  }

  // Keys go to whichever widget has the focus, as they do from the keyboard.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Uses focusWidget rather than a fixed edit, so after a Tab the next press goes to whichever
    // widget took the focus.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }

  QWidget Window;
  TmoxEdit* Edits[3] = {};
};

// One typing scenario: the starting text and selection, the keys typed, and the text expected
// after filtering.
struct FilterCase {
  const char* Name;
  moxDataType Type;
  const char* Before;
  int SelStart;  // -1: caret at the end, nothing selected
  int SelLength;
  const char* Typed;
  const char* After;
};

// Case tables print by name.
void PrintTo(const FilterCase& c, std::ostream* out) {
  *out << c.Name;
}

class EditFilter : public EditWindow, public ::testing::WithParamInterface<FilterCase> {};

// Each key is judged by the text it would produce, so "-" after "12" would give "12-" and is
// dropped, while "-" replacing a selected "1999" gives "-" and is kept.
TEST_P(EditFilter, TypedCharacterIsTestedOnTheProspectiveText) {
  const FilterCase& c = GetParam();
  TmoxEdit* edit = Edits[0];
  edit->SetDataType(c.Type);
  edit->setText(QString::fromUtf8(c.Before));
  Focus(edit);
  if (c.SelStart < 0) {
    // end(false) moves the caret to the end without selecting.
    edit->end(false);
  } else {
    edit->setSelection(c.SelStart, c.SelLength);
  }
  QTest::keyClicks(edit, QString::fromUtf8(c.Typed));
  EXPECT_EQ(edit->text(), QString::fromUtf8(c.After));
}

// Points pass the filter in integer and discount fields and are left for validation to reject;
// float types take the comma as decimal separator and allow only one; moxNone and moxDate fields
// are not filtered.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditFilter,
    ::testing::Values(FilterCase{"IntegerLetter", moxInteger, "12", -1, 0, "a", "12"},
                      FilterCase{"IntegerDigit", moxInteger, "12", -1, 0, "3", "123"},
                      FilterCase{"IntegerTrailingMinus", moxInteger, "12", -1, 0, "-", "12"},
                      FilterCase{"IntegerLoneMinus", moxInteger, "", -1, 0, "-", "-"},
                      FilterCase{"IntegerNegative", moxInteger, "", -1, 0, "-42", "-42"},
                      FilterCase{"IntegerPointNotFiltered", moxInteger, "12", -1, 0, ".", "12."},
                      FilterCase{"IntegerSelectionReplaced", moxInteger, "1999", 0, 4, "5", "5"},
                      FilterCase{"IntegerSelectionMinus", moxInteger, "1999", 0, 4, "-", "-"},
                      FilterCase{"IntegerMiddleMinus", moxInteger, "1999", 2, 0, "-", "1999"},
                      FilterCase{"FloatDecimalComma", moxFloat, "1", -1, 0, ",5", "1,5"},
                      FilterCase{"FloatSecondComma", moxFloat, "1,5", -1, 0, ",", "1,5"},
                      FilterCase{"FloatLetter", moxCurrency, "1", -1, 0, "x", "1"},
                      FilterCase{"PercentMinus", moxPercent, "", -1, 0, "-3", "-3"},
                      FilterCase{"DiscountPointNotFiltered", moxDiscount, "1", -1, 0, ".", "1."},
                      FilterCase{"NoneTakesAnything", moxNone, "12", -1, 0, "a-.", "12a-."},
                      FilterCase{"DateNotFiltered", moxDate, "", -1, 0, "x1", "x1"}),
    [](const auto& testInfo) { return testInfo.param.Name; });

// AddKey returns the prospective text without changing the edit: replacing the selected "99" in
// "1999" with 5 gives "159", and with no selection the key goes in at the caret.
TEST_F(EditWindow, AddKeyReplacesTheSelection) {
  TmoxEdit* edit = Edits[0];
  edit->setText("1999");
  edit->setSelection(1, 2);
  EXPECT_EQ(edit->AddKey('5'), "159");
  edit->setSelection(0, 4);
  EXPECT_EQ(edit->AddKey('5'), "5");
  edit->setCursorPosition(2);
  EXPECT_EQ(edit->AddKey('-'), "19-99");
}

// Ctrl+V is swallowed in the integer field but pastes normally in the untyped second field.
TEST_F(EditWindow, ClipboardShortcutsAreDiscardedInNumberFieldsOnly) {
  QApplication::clipboard()->setText("abc");
  Edits[0]->SetDataType(moxInteger);
  Edits[0]->setText("12");
  Focus(Edits[0]);
  Press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Edits[0]->text(), "12");
  Edits[1]->setText("12");
  Focus(Edits[1]);
  Edits[1]->end(false);
  Press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Edits[1]->text(), "12abc");
}

// One validation scenario: the type, the mandatory flag and the text, with the expected validity
// and error text.
struct ValidateCase {
  const char* Name;
  moxDataType Type;
  bool Mandatory;
  const char* Text;
  bool Valid;
  const char* Error;
};

// Case tables print by name.
void PrintTo(const ValidateCase& c, std::ostream* out) {
  *out << c.Name;
}

class EditValidation : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(EditValidation, ValidatesByDataType) {
  const ValidateCase& c = GetParam();
  TmoxEdit edit;
  edit.SetDataType(c.Type);
  edit.SetMandatory(c.Mandatory);
  edit.setText(QString::fromUtf8(c.Text));
  EXPECT_EQ(edit.DoValidate(false), c.Valid);
  // The error text is checked too, and it must be empty for every valid case.
  EXPECT_EQ(edit.GetErrorText(), QString::fromUtf8(c.Error));
}

// A lone minus counts as valid; leading spaces are accepted but a trailing one is not, and the
// error quotes the text as it stands, hence the two spaces in "12  ist". Integers are 32-bit, $
// marks hex, and 2147483648 overflows. Floats take the decimal comma and refuse nan. Dates accept
// day.month with an optional year, but not 31.02. DateTime and encrypted texts are not checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditValidation,
    ::testing::Values(
        ValidateCase{"OptionalEmpty", moxInteger, false, "", true, ""},
        ValidateCase{"MandatoryEmpty", moxInteger, true, "", false, "Eingabe erforderlich"},
        ValidateCase{"MandatoryEmptyNone", moxNone, true, "", false, "Eingabe erforderlich"},
        ValidateCase{"IntegerPoint", moxInteger, false, "12.", false, "12. ist keine gültige Ganzzahl"},
        ValidateCase{"IntegerLoneMinus", moxInteger, false, "-", true, ""},
        ValidateCase{"IntegerLeadingSpaces", moxInteger, false, "  -12", true, ""},
        ValidateCase{"IntegerTrailingSpace", moxInteger, false, "12 ", false,
                     "12  ist keine gültige Ganzzahl"},
        ValidateCase{"IntegerHex", moxInteger, false, "$7fFFffFF", true, ""},
        ValidateCase{"IntegerMin", moxInteger, false, "-2147483648", true, ""},
        ValidateCase{"IntegerOverflow", moxInteger, false, "2147483648", false,
                     "2147483648 ist keine gültige Ganzzahl"},
        ValidateCase{"FloatComma", moxFloat, false, "-1,5e3", true, ""},
        ValidateCase{"FloatPoint", moxFloat, false, "1.5", false, "1.5 ist keine gültige Fließkommazahl"},
        ValidateCase{"FloatNotANumber", moxFloat, false, "nan", false,
                     "nan ist keine gültige Fließkommazahl"},
        ValidateCase{"CurrencyLetters", moxCurrency, false, "x", false, "x ist keine gültige Fließkommazahl"},
        ValidateCase{"PercentMinus", moxPercent, false, "-", true, ""},
        ValidateCase{"DiscountLetters", moxDiscount, false, "1a", false,
                     "1a ist keine gültige Fließkommazahl"},
        ValidateCase{"DateFull", moxDate, false, "24.12.2023", true, ""},
        ValidateCase{"DateShort", moxDate, false, "1.2.23", true, ""},
        ValidateCase{"DateDayMonth", moxDate, false, "1.2", true, ""},
        ValidateCase{"DateImpossible", moxDate, false, "31.02.2023", false,
                     "31.02.2023 ist kein gültiges Datum"},
        ValidateCase{"DateTimeAnything", moxDateTime, false, "whenever", true, ""},
        ValidateCase{"EncryptedAnything", moxEncrypted, false, "***", true, ""}),
    [](const auto& testInfo) { return testInfo.param.Name; });

// An optional empty field gives the default value and validates; once mandatory, empty text gives
// an empty value and fails validation.
TEST(EditValue, OptionalEmptyGivesTheDefaultMandatoryEmptyGivesEmpty) {
  TmoxEdit edit;
  edit.SetDataType(moxInteger);
  edit.SetDefaultValue("0");
  EXPECT_EQ(edit.GetValue(), "0");
  EXPECT_TRUE(edit.DoValidate(false));
  edit.SetMandatory(true);
  EXPECT_EQ(edit.GetValue(), "");
  EXPECT_FALSE(edit.DoValidate(false));
  // SetValue writes the text directly, so text and value agree.
  edit.SetValue("17");
  EXPECT_EQ(edit.text(), "17");
  EXPECT_EQ(edit.GetValue(), "17");
}

// Changing the text validates without painting, while reading GetIsValid validates and paints; the
// owner's OnValidate runs only once the built-in check passes, and it can still reject the text
// with its own message.
TEST(EditValidate, ReadingIsValidPaintsAndOwnerCheckRunsOnlyForPassedText) {
  TmoxEdit edit;
  edit.SetDataType(moxInteger);
  int calls = 0;
  edit.SetOnValidate([&calls](TmoxEdit*, bool& valid, QString& error) {
    ++calls;
    valid = false;
    error = "zu groß";
  });
  edit.setText("12.");  // the change validates without painting
  EXPECT_EQ(edit.GetColor(), QColor(Qt::white)) << "a change must not paint";
  // Reading the flag is what paints the edit red with white text.
  EXPECT_FALSE(edit.GetIsValid());
  EXPECT_EQ(edit.GetErrorText(), "12. ist keine gültige Ganzzahl");
  EXPECT_EQ(edit.GetColor(), QColor(Qt::red));
  EXPECT_EQ(edit.GetFontColor(), QColor(Qt::white));
  EXPECT_EQ(calls, 0);

  // "12" passes the integer check, so the handler now runs and rejects it.
  edit.setText("12");
  EXPECT_FALSE(edit.GetIsValid());
  EXPECT_EQ(edit.GetErrorText(), "zu groß");
  EXPECT_GT(calls, 0);

  // Without the handler "12" is valid, and the next read paints it white on black.
  edit.SetOnValidate(nullptr);
  EXPECT_TRUE(edit.GetIsValid());
  EXPECT_EQ(edit.GetColor(), QColor(Qt::white));
  EXPECT_EQ(edit.GetFontColor(), QColor(Qt::black));
}

TEST_F(EditWindow, PointTypedIntoIntegerFieldIsAcceptedThenInvalid) {
  TmoxEdit* edit = Edits[0];
  edit->SetDataType(moxInteger);
  Focus(edit);
  // The filter lets the point through; only validation then marks the field as invalid.
  QTest::keyClicks(edit, "12.");
  EXPECT_EQ(edit->text(), "12.");
  EXPECT_FALSE(edit->GetIsValid());
  EXPECT_EQ(edit->GetColor(), QColor(Qt::red));
  EXPECT_EQ(edit->GetFontColor(), QColor(Qt::white));
  EXPECT_EQ(edit->GetErrorText(), "12. ist keine gültige Ganzzahl");
}

// Return and keypad Enter move forward like Tab, and Shift+Return moves back like Backtab.
TEST_F(EditWindow, EnterAndTabMoveTheFocusShiftBackwards) {
  Focus(Edits[1]);
  Press(Qt::Key_Return);
  EXPECT_TRUE(Edits[2]->hasFocus());
  Press(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(Edits[1]->hasFocus());
  Press(Qt::Key_Tab);
  EXPECT_TRUE(Edits[2]->hasFocus());
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(Edits[1]->hasFocus());
  Press(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(Edits[2]->hasFocus());
}

// On leaving, OnExitChange compares the text with the one saved on entry (GetOldText), so typing
// and undoing before leaving fires nothing.
TEST_F(EditWindow, ExitChangeFiresOncePerVisitAndOnlyForAChangedText) {
  Edits[0]->setText("ab");
  Focus(Edits[1]);
  std::vector<TmoxEdit*> fired;
  Edits[0]->SetOnExitChange([&fired](TmoxEdit* sender) { fired.push_back(sender); });

  Focus(Edits[0]);
  Edits[0]->end(false);
  QTest::keyClick(Edits[0], Qt::Key_C);
  QTest::keyClick(Edits[0], Qt::Key_Backspace);  // changed and changed back
  // Leaving with the text back at "ab" fires nothing.
  Press(Qt::Key_Tab);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(Edits[0]->GetOldText(), "ab");

  Focus(Edits[0]);
  Edits[0]->end(false);
  QTest::keyClick(Edits[0], Qt::Key_C);
  // Leaving with "abc" fires once.
  Press(Qt::Key_Tab);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0], Edits[0]);

  Focus(Edits[0]);  // a new visit starts from "abc"
  Press(Qt::Key_Tab);
  EXPECT_EQ(fired.size(), 1u);
}

// Leaving a mandatory empty field sets the error text but keeps the same colour as its untouched
// neighbour.
TEST_F(EditWindow, ExitValidatesWithoutPainting) {
  Edits[0]->SetDataType(moxInteger);
  Edits[0]->SetMandatory(true);
  Focus(Edits[0]);
  Press(Qt::Key_Tab);
  EXPECT_EQ(Edits[0]->GetErrorText(), "Eingabe erforderlich");
  EXPECT_EQ(Edits[0]->GetColor(), Edits[1]->GetColor());
}

TEST_F(EditWindow, ReadOnlyKeepsEnterAndTabButNoKeyChangesTheText) {
  TmoxEdit* edit = Edits[1];
  edit->SetDataType(moxNone);
  edit->setText("fix");
  edit->SetReadOnly(true);
  // Read-only paints the button-face colour and drops tab focus.
  EXPECT_EQ(edit->GetColor(), ButtonFaceColor());
  EXPECT_FALSE(edit->focusPolicy() & Qt::TabFocus);
  // Focus given in code still works, yet typing, Backspace, Delete and Ctrl+X all leave "fix" as
  // it is.
  Focus(edit);
  edit->end(false);
  QTest::keyClicks(edit, "9x");
  Press(Qt::Key_Backspace);
  Press(Qt::Key_Home);
  Press(Qt::Key_Delete);
  Press(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "fix");
  // Return still moves forward, and Shift+Return moves back to Edits[0].
  Press(Qt::Key_Return);
  EXPECT_TRUE(Edits[2]->hasFocus());
  Focus(edit);
  Press(Qt::Key_Tab);
  EXPECT_TRUE(Edits[2]->hasFocus());
  Focus(edit);
  Press(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(Edits[0]->hasFocus());
  // Tab from the neighbour skips the read-only field.
  Press(Qt::Key_Tab);
  EXPECT_TRUE(Edits[2]->hasFocus());
}

// SetReadOnly captures colours and focus policy only when it turns read-only on and restores them
// when it turns it off, and a call with the current value does nothing, so the red returns instead
// of the yellow set in between.
TEST(EditReadOnly, RestoresTheCapturedLookAndIgnoresTheSameValue) {
  TmoxEdit edit;
  edit.SetDataType(moxInteger);
  edit.setFocusPolicy(Qt::StrongFocus);
  edit.SetReadOnly(false);  // already off: nothing captured
  edit.setText("x");
  ASSERT_FALSE(edit.GetIsValid());  // painted red on white text
  edit.SetReadOnly(true);
  EXPECT_EQ(edit.GetColor(), ButtonFaceColor());
  edit.SetColor(Qt::yellow);
  edit.SetReadOnly(true);  // already on: must not capture the yellow
  edit.SetReadOnly(false);
  EXPECT_EQ(edit.GetColor(), QColor(Qt::red));
  EXPECT_EQ(edit.GetFontColor(), QColor(Qt::white));
  // The StrongFocus set before read-only is restored.
  EXPECT_EQ(edit.focusPolicy(), Qt::StrongFocus);
  edit.setText("5");
  EXPECT_EQ(edit.text(), "5") << "programmatic text stays possible";
}

// Reset empties the text and the saved old text and paints white on black; under the read-only
// look the button face stays, and ending read-only then gives white rather than the red captured
// earlier.
TEST(EditReset, EmptiesAndPaintsWhiteAlsoUnderTheReadOnlyLook) {
  TmoxEdit edit;
  edit.SetDataType(moxInteger);
  edit.setText("x");
  edit.SetOldText("old");
  ASSERT_FALSE(edit.GetIsValid());
  edit.Reset();
  EXPECT_EQ(edit.text(), "");
  EXPECT_EQ(edit.GetOldText(), "");
  EXPECT_EQ(edit.GetColor(), QColor(Qt::white));
  EXPECT_EQ(edit.GetFontColor(), QColor(Qt::black));

  edit.setText("x");
  ASSERT_FALSE(edit.GetIsValid());
  edit.SetReadOnly(true);
  edit.Reset();
  EXPECT_EQ(edit.GetColor(), ButtonFaceColor());
  edit.SetReadOnly(false);
  EXPECT_EQ(edit.GetColor(), QColor(Qt::white));
  EXPECT_EQ(edit.GetFontColor(), QColor(Qt::black));
}

// The command dialogs: a field, a second field and a default OK button.
class EditDialog : public ::testing::Test {
 protected:
  // Second takes focus in SetUp; First is an integer field, so that a number field's key handling
  // can be checked against the dialog.
  void SetUp() override {
    auto* layout = new QVBoxLayout(&Dialog);
    First = new TmoxEdit(&Dialog);
    First->SetDataType(moxInteger);
    Second = new TmoxEdit(&Dialog);
    Ok = new QPushButton("OK", &Dialog);
    // Enter presses the default button.
    Ok->setDefault(true);
    layout->addWidget(First);
    layout->addWidget(Second);
    layout->addWidget(Ok);
    // Accepting sets result() to Accepted, which the tests poll for.
    QObject::connect(Ok, &QPushButton::clicked, &Dialog, &QDialog::accept);
    Dialog.show();
    QApplication::setActiveWindow(&Dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog));
    Second->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Second->hasFocus(); }, 1000));
  }

  QDialog Dialog;
  TmoxEdit* First = nullptr;
  TmoxEdit* Second = nullptr;
  QPushButton* Ok = nullptr;
};

// Enter in a plain edit reaches the dialog and presses the default button; qWaitFor polls for up
// to two seconds.
TEST_F(EditDialog, EnterPressesTheDefaultButton) {
  QTest::keyClick(Second, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([this] { return Dialog.result() == QDialog::Accepted; }, 2000));
}

TEST_F(EditDialog, EnterInAReadOnlyFieldPressesTheDefaultButtonToo) {
  Second->SetReadOnly(true);
  // In a read-only field, keypad Enter presses the default button as well.
  QTest::keyClick(Second, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(QTest::qWaitFor([this] { return Dialog.result() == QDialog::Accepted; }, 2000));
}

// Shift+Return moves back instead of pressing the button; with the default button disabled, Return
// moves focus on, and the short wait lets any queued accept run before the result is checked.
TEST_F(EditDialog, ShiftEnterMovesBackAndADisabledDefaultLeavesEnterToTheField) {
  QTest::keyClick(Second, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(First->hasFocus());
  Ok->setEnabled(false);
  QTest::keyClick(First, Qt::Key_Return);
  EXPECT_TRUE(Second->hasFocus());
  QTest::qWait(50);
  EXPECT_NE(Dialog.result(), QDialog::Accepted);
}

TEST_F(EditDialog, EscapeStillReachesTheDialogFromANumberField) {
  First->setFocus(Qt::TabFocusReason);
  // The integer field does not keep Escape: it reaches the dialog, which closes as rejected.
  QTest::keyClick(First, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Dialog.isVisible(); }, 2000));
  EXPECT_EQ(Dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace corvandel
