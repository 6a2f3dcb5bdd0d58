// The connect button against the module emulator: the four messages of a failed open, the hot keys
// of a successful one, and the disconnect.

#include "ConsoleFixture.h"

#include <QToolButton>

#include "common/CaseName.h"
#include "radar/TRadarScreen.h"
#include "simlink/FSOffsets.h"
#include "simlink/TFSUIPC.h"

namespace corvandel {
namespace {

using ::testing::ElementsAre;

// One way an open can fail: Arrange breaks the emulator or the transport in that one way, and
// Message is the single message the console must show for it.
struct TConnectCase {
  const char* Name;
  std::function<void(TModuleEmulator&, TLoopbackTransport&)> Arrange;
  const char* Message;
};

void PrintTo(const TConnectCase& c, std::ostream* out) {
  *out << c.Name;
}

class ConnectMessageTest : public ConsoleTest, public ::testing::WithParamInterface<TConnectCase> {};

// Arrange runs after Make, so the window is built on a working emulator and only the open itself
// fails.
TEST_P(ConnectMessageTest, AFailedOpenShowsItsMessageAndChangesNothingElse) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  GetParam().Arrange(Emulator, Transport);
  form.ConnectButtonALTClick();
  Settle();
  EXPECT_THAT(Recorder.Texts(TMessageRecorder::TKind::Message), ElementsAre(GetParam().Message));
  // A single entry means the failure recorded nothing besides its one message.
  EXPECT_EQ(Recorder.Entries.size(), 1u);
  EXPECT_FALSE(ui.Connected());
  EXPECT_FALSE(ui.RadarScreen()->GetConnected());
  EXPECT_EQ(ui.ConnectButton()->text(), QStringLiteral("Connect To FS"));
  // No held objects means the failed attempt left nothing open in the transport.
  EXPECT_EQ(Transport.HeldObjects(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ConnectMessageTest,
    ::testing::Values(
        TConnectCase{"NoSimulator", [](TModuleEmulator& e, TLoopbackTransport&) { e.SetWindowClass(""); },
                     "Unable to connect to Microsoft Flightsimulator."},
        TConnectCase{"OldModule",
                     [](TModuleEmulator& e, TLoopbackTransport&) { e.SetModuleVersion(0x19980004); },
                     "Wrong Version of FSUIPC"},
        TConnectCase{"OtherSimulator",
                     [](TModuleEmulator& e, TLoopbackTransport&) { e.SetSimulatorVersionWord(0xFADE0008); },
                     "This Version of Microsoft Flightsimulator is not supported"},
        TConnectCase{
            "MappingRefused",
            [](TModuleEmulator&, TLoopbackTransport& transport) { transport.FailCreateMapping = true; },
            "Error opening FSUIPC.\n\nErr-Code: 5"},
        TConnectCase{"OldModuleBehindFS98",
                     [](TModuleEmulator& e, TLoopbackTransport&) {
                       // With this window class and module version 1, the expected message is the
                       // error with code 14, not the "Wrong Version" message of the OldModule
                       // case.
                       e.SetWindowClass("FS98MAIN");
                       e.SetModuleVersion(1);
                     },
                     "Error opening FSUIPC.\n\nErr-Code: 14"}),
    test::CaseName());

// A connection must fill hot key slots 0 and 1 with keys 48 and 57 and report client version 1004,
// without showing any message.
TEST_F(ConsoleTest, ConnectRegistersTheTwoPilotKeysAndDisconnectFreesThem) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  Connect();
  EXPECT_EQ(ui.ConnectButton()->text(), QStringLiteral("Disconnect"));
  EXPECT_TRUE(ui.RadarScreen()->GetConnected());
  EXPECT_EQ(Emulator.HotKeySlotKey(0), 48);
  EXPECT_EQ(Emulator.HotKeySlotKey(1), 57);
  EXPECT_EQ(Emulator.GetClientVersion(), 1004);
  EXPECT_TRUE(Recorder.Entries.empty());

  // The hidden second button runs the same handler; the state comes from the caption alone.
  ui.ConnectButtonALT()->click();
  // The window's own state changes at once, before the link thread has done anything.
  EXPECT_FALSE(ui.Connected());
  EXPECT_FALSE(ui.RadarScreen()->GetConnected());
  EXPECT_EQ(ui.ConnectButton()->text(), QStringLiteral("Connect To FS"));
  // Closing the link and freeing the slots run on the link thread, so the test settles first and
  // then checks them.
  Settle();
  EXPECT_EQ(Transport.HeldObjects(), 0u) << "the link is closed";
  EXPECT_EQ(Emulator.HotKeySlotKey(0), 0);
  EXPECT_EQ(Emulator.HotKeySlotKey(1), 0);

  // After reconnecting, the keys are in slots 0 and 1 again and slot 2 stays empty, so the first
  // connection left no slot taken.
  Connect();
  EXPECT_EQ(Emulator.HotKeySlotKey(0), 48);
  EXPECT_EQ(Emulator.HotKeySlotKey(1), 57);
  EXPECT_EQ(Emulator.HotKeySlotKey(2), 0);
}

// The window is destroyed while it is still connected, so destruction alone must free the key
// slots and the transport objects.
TEST_F(ConsoleTest, ClosingTheWindowFreesTheSimulatorsKeySlots) {
  Make();
  Connect();
  ASSERT_EQ(Emulator.HotKeySlotKey(1), 57);
  // No Settle follows, so the freeing must be finished by the time the destructor returns.
  Form.reset();
  EXPECT_EQ(Emulator.HotKeySlotKey(0), 0);
  EXPECT_EQ(Emulator.HotKeySlotKey(1), 0);
  EXPECT_EQ(Transport.HeldObjects(), 0u);
}

}  // namespace
}  // namespace corvandel
