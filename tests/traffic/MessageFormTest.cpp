// The message window on the offscreen platform: its controls, the send path through Enter, F5,
// the COM indicator and the pilot's answer keys, against the module emulator.

#include "controls/TmoxEdit.h"
#include "platform/TMessageSeam.h"
#include "traffic/ATCScriptDir.h"
#include "traffic/TMessageForm.h"
#include "traffic/TShape.h"
#include "traffic/TrafficTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

namespace corvandel::test {
namespace {

using ::testing::ElementsAre;

// Indicator colours: black with no link and lime when the typed frequency matches the tuned one.
constexpr TColor kBlackColor = RGBColor(0, 0, 0);
constexpr TColor kLime = RGBColor(0, 255, 0);

// Splitting an empty log yields one empty string, which is dropped so that an empty log compares
// equal to an empty list.
QStringList LogLines(const TMessageForm& form) {
  QStringList lines = form.Memo->toPlainText().split('\n');
  if (lines.size() == 1 && lines[0].isEmpty()) lines.clear();
  return lines;
}

// The window over a controller whose "ATC.txt" prefixes every message with the station.
class MessageFormTest : public ThreadedLinkTest {
 protected:
  // The controller is built while the temporary "ATC.txt" is current; the previous directory is
  // restored when dir goes out of scope at the end of the constructor.
  MessageFormTest() {
    ScopedATCScript dir("procedure OnATCSend;\nbegin\n  atcmessage := 'Tower: ' + atcmessage;\nend;\n");
    ATC = std::make_unique<TATC>(&Link);
  }

  // The fixture provides eight hot-key slots and registers both answer keys. It puts COM1 0x1825
  // into the emulator, which the form shows as "11825". It then polls and drains so the controller
  // holds that frequency before the form is attached.
  void SetUp() override {
    OpenLink();
    Emulator.SetHotKeySlotCount(8);
    OnLink([](TFSUIPC& client) {
      client.RegisterHotKey(TMessageForm::kSayAgainKey);
      client.RegisterHotKey(TMessageForm::kRogerKey);
    });
    PutLe16(Emulator, fsoffset::kCom1, 0x1825);
    ATC->Poll({});
    Drain();
    Form.SetLink(&Link);
    Form.SetController(ATC.get());
  }

  // The window is made active and exposed so that key clicks and focus checks reach its controls.
  void ShowForm() {
    Form.show();
    QApplication::setActiveWindow(&Form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  }

  TMessageRecorder Recorder;
  std::unique_ptr<TATC> ATC;
  TMessageForm Form;
};

TEST_F(MessageFormTest, DesignedControls) {
  EXPECT_EQ(MessageForm, &Form);
  EXPECT_EQ(Form.windowTitle(), "Messages");
  EXPECT_TRUE(Form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Form.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(Form.palette().color(QPalette::Window), QColor(0, 0, 0));
  EXPECT_EQ(Form.Label11->text(), "COM:");
  EXPECT_TRUE(Form.Label11->font().bold());
  EXPECT_EQ(Form.COMEdit->text(), "11825");
  EXPECT_EQ(Form.COMEdit->GetColor(), QColor(0, 0, 128));
  EXPECT_EQ(Form.COMEdit->GetFontColor(), QColor(255, 255, 0));
  EXPECT_TRUE(Form.MessageEdit->font().bold());
  EXPECT_TRUE(Form.Memo->isReadOnly());
  EXPECT_EQ(Form.Memo->palette().color(QPalette::Base), QColor(0, 0, 128));
  EXPECT_EQ(Form.Memo->palette().color(QPalette::Text), QColor(255, 255, 0));
  EXPECT_EQ(Form.COMTimer->interval(), 1000);
  EXPECT_TRUE(Form.COMTimer->isActive());
  EXPECT_EQ(Form.GetController(), ATC.get());
}

// A separate form starts black, turns yellow once a link is set, and turns black again when the
// link is removed. A timer tick without a link leaves it black.
TEST_F(MessageFormTest, IndicatorFollowsTheLink) {
  TMessageForm fresh;
  EXPECT_EQ(fresh.COMShape->GetBrushColor(), kBlackColor);
  fresh.SetLink(&Link);
  EXPECT_EQ(fresh.COMShape->GetBrushColor(), RGBColor(255, 255, 0));
  fresh.SetLink(nullptr);
  EXPECT_EQ(fresh.COMShape->GetBrushColor(), kBlackColor);
  fresh.COMTimerTimer();  // without a link: nothing
  EXPECT_EQ(fresh.COMShape->GetBrushColor(), kBlackColor);
}

// COM1 is 118.25, so only texts that read as 11825 turn lime. "118.255" drops its third decimal
// and matches. The last case shows lime returning after red.
TEST_F(MessageFormTest, COMColours) {
  struct Case {
    const char* Typed;
    TColor Colour;
  };
  // The frequency with its decimal point, as a user types it, is the same frequency.
  for (const Case& c : {Case{"11825", kLime}, Case{"118.25", kLime}, Case{"118.30", RGBColor(255, 0, 0)},
                        Case{"11900", RGBColor(255, 0, 0)}, Case{"118.255", kLime}, Case{"11825", kLime}}) {
    Form.COMEdit->setText(c.Typed);
    Form.COMTimerTimer();
    Drain();
    EXPECT_EQ(Form.COMShape->GetBrushColor(), c.Colour) << c.Typed;
  }
}

// At 119.00 a pressed key is held back; once the tuned frequency is typed, the next tick logs it.
TEST_F(MessageFormTest, PilotKeysWaitForTheFrequencyAndComeInOrder) {
  Form.COMEdit->setText("11900");
  ASSERT_TRUE(Emulator.PressHotKey(TMessageForm::kSayAgainKey));
  Form.COMTimerTimer();
  Drain();
  EXPECT_TRUE(LogLines(Form).isEmpty());

  // Tuned: the waiting press comes in.
  Form.COMEdit->setText("11825");
  Form.COMTimerTimer();
  Drain();
  EXPECT_EQ(LogLines(Form), QStringList({"Say Again, please!"}));

  // Both pressed before one tick: "Say Again" first, then "Roger"; each press once.
  ASSERT_TRUE(Emulator.PressHotKey(TMessageForm::kRogerKey));
  ASSERT_TRUE(Emulator.PressHotKey(TMessageForm::kSayAgainKey));
  Form.COMTimerTimer();
  // A question still out is not asked again.
  Form.COMTimerTimer();
  Drain();
  Form.COMTimerTimer();
  Drain();
  EXPECT_EQ(LogLines(Form), QStringList({"Say Again, please!", "Say Again, please!", "Roger!"}));
}

// Enter in the COM field sends the message field through the script. The log shows the rewritten
// text, and the emulator gets that text plus a zero byte. Focus then returns to the message field
// with its text selected.
TEST_F(MessageFormTest, EnterInAnyControlSendsTheMessageFieldAndLogsWhatWasSent) {
  ShowForm();
  Emulator.SetLogging(true);
  Form.MessageEdit->setText("Cleared to land");
  Form.COMEdit->setFocus();
  QTest::keyClick(Form.COMEdit, Qt::Key_Return);
  Drain();
  EXPECT_EQ(LogLines(Form), QStringList({"Tower: Cleared to land"}));
  const auto writes = Emulator.WritesInBatch(Emulator.BatchCount());
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].Offset, fsoffset::kMessageText);
  const std::string sent = "Tower: Cleared to land";
  EXPECT_EQ(std::string(writes[0].Bytes.begin(), writes[0].Bytes.end()), sent + '\0');
  EXPECT_EQ(Form.COMEdit->text(), "11825");
  EXPECT_TRUE(Form.MessageEdit->hasFocus());
  EXPECT_EQ(Form.MessageEdit->selectedText(), "Cleared to land");

  // Enter in the message field itself, and in the log.
  Form.MessageEdit->setText(QString(200, 'x'));
  QTest::keyClick(Form.MessageEdit, Qt::Key_Enter);
  QTest::keyClick(Form.Memo, Qt::Key_Return);
  Drain();
  // "Tower: " is 7 bytes, plus 120 x's makes 127, which with the zero byte fills the 128-byte
  // message area; the other 80 x's are cut.
  const QString cut = "Tower: " + QString(120, 'x');
  EXPECT_EQ(LogLines(Form), QStringList({"Tower: Cleared to land", cut, cut}));
  EXPECT_TRUE(Recorder.Entries.empty());
}

// After show the message field holds focus; F5 hides the window and sends nothing to the log.
TEST_F(MessageFormTest, F5HidesAndShowingFocusesTheMessageField) {
  ShowForm();
  EXPECT_TRUE(Form.MessageEdit->hasFocus());
  QTest::keyClick(Form.COMEdit, Qt::Key_F5);
  EXPECT_FALSE(Form.isVisible());
  EXPECT_TRUE(LogLines(Form).isEmpty());
}

// The key is passed by reference. Enter is set to 0 and still sends the empty message field, which
// the script turns into "Tower: ". Other keys are left untouched.
TEST_F(MessageFormTest, FormKeyDownClearsEnterOnly) {
  int enter = TMessageForm::kKeyEnter;
  Form.FormKeyDown(enter, Qt::NoModifier);
  EXPECT_EQ(enter, 0);
  int other = 65;
  Form.FormKeyDown(other, Qt::NoModifier);
  EXPECT_EQ(other, 65);
  Drain();
  EXPECT_EQ(LogLines(Form), QStringList({"Tower: "}));
}

struct COMTextCase {
  const char* Name;
  const char* Typed;
  const char* Frequency;
};

void PrintTo(const COMTextCase& c, std::ostream* out) {
  *out << c.Name;
}

class COMText : public ::testing::TestWithParam<COMTextCase> {};

// Digits with a decimal point become five digits: "121.7" gives "12170" and "118.025" gives
// "11802". Spaces are trimmed. Texts not read this way, such as four decimals, a trailing point,
// "221.75", letters or empty, come back as typed.
TEST_P(COMText, ReadsAsTheSimulatorReportsIt) {
  EXPECT_EQ(COMFrequencyText(GetParam().Typed), QString::fromLatin1(GetParam().Frequency));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, COMText,
    ::testing::Values(COMTextCase{"Digits", "12175", "12175"}, COMTextCase{"DecimalPoint", "121.75", "12175"},
                      COMTextCase{"OneDecimal", "121.7", "12170"}, COMTextCase{"ThreeDecimals", "118.025", "11802"},
                      COMTextCase{"Spaces", " 121.75 ", "12175"}, COMTextCase{"FourDecimals", "121.7555", "121.7555"},
                      COMTextCase{"NoDecimals", "121.", "121."}, COMTextCase{"NotABand", "221.75", "221.75"},
                      COMTextCase{"Letters", "12a.75", "12a.75"}, COMTextCase{"Empty", "", ""}),
    CaseName());

// The message window's place beside its owner on a 1280 x 1024 screen.
struct PlaceCase {
  // The owner window's rectangle and the top-left corner the 420 x 260 window should get.
  const char* Name;
  QRect Owner;
  QPoint Expected;
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
  *out << c.Name;
}

class PlaceBeside : public ::testing::TestWithParam<PlaceCase> {};

// The result must equal the expected corner, lie fully on the screen, and leave the owner's centre
// uncovered.
TEST_P(PlaceBeside, StaysOnTheScreenAndOffTheScope) {
  const QRect screen(0, 0, 1280, 1024);
  const QSize size(420, 260);
  const PlaceCase& c = GetParam();
  const QPoint at = PlaceBesideOwner(c.Owner, size, screen);
  EXPECT_EQ(at, c.Expected);
  EXPECT_TRUE(screen.contains(QRect(at, size)));
  EXPECT_FALSE(QRect(at, size).contains(c.Owner.center()));
}

// For RoomOnTheRight the owner ends at 10 + 809 = 819, so the window goes there (819 + 420 = 1239
// ≤ 1280). For RightEdgeBelow the owner ends at 1209, so the window goes below at y 20 + 570 =
// 590. For MovedOntoTheScreen y is pulled up to 1024 - 260 = 764, and for NoRoomAnywhere x is 1280
// - 420 = 860.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceBeside,
    ::testing::Values(PlaceCase{"RoomOnTheRight", QRect(10, 20, 809, 570), QPoint(819, 20)},
                      PlaceCase{"RightEdgeBelow", QRect(400, 20, 809, 570), QPoint(400, 590)},
                      PlaceCase{"BottomRightToTheLeft", QRect(460, 440, 809, 570), QPoint(40, 440)},
                      PlaceCase{"OnlyAbove", QRect(200, 300, 880, 724), QPoint(200, 40)},
                      PlaceCase{"MovedOntoTheScreen", QRect(10, 900, 809, 570), QPoint(819, 764)},
                      PlaceCase{"NoRoomAnywhere", QRect(0, 0, 1280, 1024), QPoint(860, 764)},
                      PlaceCase{"CentredTakesTheCornerCoveringLeast", QRect(235, 227, 809, 570), QPoint(860, 764)},
                      PlaceCase{"LeftCornerCoversLess", QRect(300, 227, 809, 570), QPoint(0, 764)}),
    CaseName());

// With a real owner window and window frames, the opened form must not touch the owner and must
// stay within the screen's available area.
TEST_F(MessageFormTest, OpensBesideItsOwner) {
  QWidget owner;
  owner.setGeometry(10, 20, 300, 200);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  TMessageForm form(&owner);
  form.resize(200, 150);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_FALSE(form.frameGeometry().intersects(owner.frameGeometry()))
      << "the window stands beside the scope, not over it";
  EXPECT_TRUE(owner.screen()->availableGeometry().contains(form.frameGeometry()));
}

}  // namespace
}  // namespace corvandel::test
