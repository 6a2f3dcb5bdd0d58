// The ATC message path: "ATC.txt" rewriting the message through "atcmessage", the write to the
// simulator's message area, and script errors shown once.

#include "platform/TMessageSeam.h"
#include "scripting/EScriptError.h"
#include "scripting/TScriptValue.h"
#include "traffic/ATCScriptDir.h"
#include "simlink/WireBytes.h"
#include "traffic/TrafficTestSupport.h"

#include <gmock/gmock.h>

namespace corvandel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A controller over the loopback link whose "ATC.txt" holds the given script (or is absent).
class MessageTest : public ThreadedLinkTest {
 protected:
  void SetUp() override {
    OpenLink();
    Emulator.SetLogging(true);
  }

  std::unique_ptr<TATC> Controller(const std::optional<std::string>& script) {
    ScopedATCScript dir(script);
    return std::make_unique<TATC>(&Link);
  }

  // The bytes written to the message area and the display control by the last batch, which must
  // hold exactly those two writes.
  std::vector<std::uint8_t> LastMessageBytes() {
    Drain();
    const auto writes = Emulator.WritesInBatch(Emulator.BatchCount());
    EXPECT_EQ(writes.size(), 2u);
    if (writes.size() != 2) return {};
    EXPECT_EQ(writes[0].Offset, fsoffset::kMessageText);
    EXPECT_EQ(writes[1].Offset, fsoffset::kMessageControl);
    EXPECT_THAT(writes[1].Bytes, ElementsAre(10, 0));
    return writes[0].Bytes;
  }

  static std::vector<std::uint8_t> WithZero(const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
  }

  TMessageRecorder Recorder;
};

struct RewriteCase {
  const char* Name;
  std::optional<std::string> Script;
  std::string Typed;
  std::string Sent;
};

void PrintTo(const RewriteCase& c, std::ostream* out) {
  *out << c.Name;
}

class RewriteTest : public MessageTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(RewriteTest, ScriptResultIsWrittenAndReturned) {
  const RewriteCase& c = GetParam();
  auto atc = Controller(c.Script);
  EXPECT_EQ(atc->SendATCMessage(c.Typed), c.Sent);
  EXPECT_EQ(LastMessageBytes(), WithZero(c.Sent));
  EXPECT_EQ(atc->GetATCMessage(), c.Sent);
  EXPECT_TRUE(Recorder.Entries.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RewriteTest,
    ::testing::Values(
        RewriteCase{"NoScript", std::nullopt, "Cleared to land", "Cleared to land"},
        RewriteCase{"Prefix",
                    "procedure OnATCSend;\nbegin\n  atcmessage := 'Nuernberg Tower: ' + atcmessage;\nend;\n",
                    "Cleared to land", "Nuernberg Tower: Cleared to land"},
        RewriteCase{"AnyLetterCase",
                    "procedure OnATCSend;\nbegin\n  ATCMessage := AtcMessage + ' / ' + ATCMESSAGE;\nend;\n",
                    "Hi", "Hi / Hi"},
        RewriteCase{"NoHandler", "procedure Other;\nbegin\n  atcmessage := 'never';\nend;\n", "Hello",
                    "Hello"},
        RewriteCase{"EmptyScript", "", "Hello", "Hello"}, RewriteCase{"EmptyMessage", std::nullopt, "", ""}),
    CaseName());

TEST_F(MessageTest, EmptyMessageWritesOneZeroByte) {
  auto atc = Controller(std::nullopt);
  atc->SendATCMessage("");
  EXPECT_THAT(LastMessageBytes(), ElementsAre(0));
}

// The text sent fits the simulator's 128-byte area with its zero byte; what was cut is not sent,
// and the caller learns what was.
TEST_F(MessageTest, MessageIsBoundToTheSimulatorsTextArea) {
  auto atc = Controller(std::nullopt);
  struct Case {
    std::string Typed;
    std::string Sent;
  };
  const std::string x127(127, 'x');
  for (const Case& c : {Case{x127, x127}, Case{std::string(128, 'x'), x127},
                        Case{std::string(500, 'y'), std::string(127, 'y')},
                        Case{std::string(126, 'x') + "\xC3\xA4", std::string(126, 'x')},  // no half character
                        Case{std::string(125, 'x') + "\xC3\xA4", std::string(125, 'x') + "\xC3\xA4"},
                        Case{std::string("stop\0here", 9), "stop"}}) {
    EXPECT_EQ(atc->SendATCMessage(c.Typed), c.Sent);
    const std::vector<std::uint8_t> written = LastMessageBytes();
    EXPECT_LE(written.size(), TATC::kMessageAreaSize);
    EXPECT_EQ(written, WithZero(c.Sent));
  }
}

TEST_F(MessageTest, WithoutLinkTheMessageIsStillReturned) {
  ScopedATCScript dir("procedure OnATCSend; begin atcmessage := 'Tower: ' + atcmessage; end;");
  TATC atc(nullptr);
  EXPECT_EQ(atc.SendATCMessage("Hello"), "Tower: Hello");
}

// The caller learns whether the simulator took the message: not on a closed link (where the
// write is refused), and not from a simulator that does not answer (which is not even asked).
TEST_F(MessageTest, TheOutcomeSaysWhetherTheSimulatorTookTheMessage) {
  auto atc = Controller(std::nullopt);
  std::vector<std::string> outcomes;
  const auto note = [&outcomes](const std::string& text, bool sent) {
    outcomes.push_back((sent ? "sent " : "not sent ") + text);
  };
  EXPECT_EQ(atc->SendATCMessage("Hello", note), "Hello");
  Drain();

  Emulator.FailSends(TSendFailure::TimeOut);
  atc->SendATCMessage("Lost", note);
  Drain();
  ASSERT_TRUE(Link.Health().Failing);
  const std::uint64_t sends = Transport.SendAttempts();
  atc->SendATCMessage("Untried", note);
  EXPECT_EQ(Transport.SendAttempts(), sends);
  Emulator.ClearSendFailures();

  OnLink([](TFSUIPC& client) { client.Close(); });
  Link.ResetHealth();
  EXPECT_EQ(atc->SendATCMessage("Closed", note), "Closed");
  Drain();
  EXPECT_THAT(outcomes, ElementsAre("sent Hello", "not sent Lost", "not sent Untried", "not sent Closed"));
  EXPECT_TRUE(Recorder.Entries.empty());
}

// A script that fails while it runs: one box naming the file, line and message; the message goes
// out as the script left it.
struct FailureCase {
  const char* Name;
  std::string Script;
  int Line;
  std::string Message;
  std::string Sent;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.Name;
}

class ScriptFailureTest : public MessageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ScriptFailureTest, OneBoxAndTheMessageStillGoesOut) {
  const FailureCase& c = GetParam();
  auto atc = Controller(c.Script);
  EXPECT_TRUE(Recorder.Entries.empty());  // nothing at construction
  EXPECT_EQ(atc->SendATCMessage("Hello"), c.Sent);
  EXPECT_EQ(LastMessageBytes(), WithZero(c.Sent));
  ASSERT_EQ(Recorder.Entries.size(), 1u);
  EXPECT_EQ(Recorder.Entries[0].Kind, TMessageRecorder::TKind::Error);
  EXPECT_THAT(Recorder.Entries[0].Text, StartsWith("ATC.txt:" + std::to_string(c.Line) + ":"));
  EXPECT_THAT(Recorder.Entries[0].Text, HasSubstr(c.Message));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ScriptFailureTest,
    ::testing::Values(
        FailureCase{"UnknownName", "procedure OnATCSend;\nbegin\n  atcmessage := pilotname;\nend;\n", 3,
                    "pilotname", "Hello"},
        FailureCase{"AssignedBeforeFailing",
                    "procedure OnATCSend;\nbegin\n  atcmessage := 'changed';\n  raise "
                    "Exception.Create('boom');\nend;\n",
                    4, "boom", "changed"},
        FailureCase{"EndlessLoop",
                    "procedure OnATCSend;\nbegin\n  while True do\n    atcmessage := 'x';\nend;\n", 3,
                    "step budget", "x"}),
    CaseName());

TEST_F(MessageTest, SyntaxErrorIsShownOnceAtTheFirstMessageAndTheScriptIsLeftOut) {
  auto atc = Controller("procedure OnATCSend;\nbegin\n  atcmessage := 'x' +;\nend;\n");
  EXPECT_TRUE(Recorder.Entries.empty());
  EXPECT_EQ(atc->SendATCMessage("first"), "first");
  EXPECT_EQ(atc->SendATCMessage("second"), "second");
  EXPECT_EQ(LastMessageBytes(), WithZero("second"));
  ASSERT_EQ(Recorder.Entries.size(), 1u);
  EXPECT_EQ(Recorder.Entries[0].Kind, TMessageRecorder::TKind::Error);
  EXPECT_THAT(Recorder.Entries[0].Text, StartsWith("ATC.txt:3:"));
}

TEST_F(MessageTest, UnreadableScriptIsReportedOnce) {
  ScopedATCScript dir(std::nullopt);
  std::filesystem::create_directory("ATC.txt");
  TATC atc(&Link);
  EXPECT_EQ(atc.SendATCMessage("Hello"), "Hello");
  atc.SendATCMessage("again");
  ASSERT_EQ(Recorder.Entries.size(), 1u);
  EXPECT_THAT(Recorder.Entries[0].Text, StartsWith("ATC.txt"));
}

// The variable handlers themselves: "atcmessage" in any letter case; any other name fails with the
// German text and leaves the message alone.
TEST_F(MessageTest, VariableHandlers) {
  auto atc = Controller(std::nullopt);
  atc->SendATCMessage("kept");
  for (const std::string name : {"atcmessage", "ATCMessage", "ATCMESSAGE", "AtcMessage"}) {
    int id = 0;
    atc->ScriptGetUserVarID(name, id);
    EXPECT_EQ(id, 1) << name;
    TScriptValue value;
    atc->ScriptGetUserVar(name, 7, value);
    EXPECT_EQ(value.AsString(), "kept");
  }
  int id = 0;
  atc->ScriptGetUserVarID("PilotName", id);
  EXPECT_EQ(id, -1);

  TScriptValue value;
  try {
    atc->ScriptGetUserVar("PilotName", 1, value);
    ADD_FAILURE() << "no error";
  } catch (const EScriptError& e) {
    EXPECT_EQ(e.Message(), "Unbekannte Variable in Script:PilotName");
  }
  try {
    atc->ScriptSetUserVar("Runway", 1, TScriptValue::String("25L"));
    ADD_FAILURE() << "no error";
  } catch (const EScriptError& e) {
    EXPECT_EQ(e.Message(), "Schreibgeschützte Variable in Script:Runway");
  }
  EXPECT_EQ(atc->GetATCMessage(), "kept");
  atc->ScriptSetUserVar("ATCMESSAGE", 1, TScriptValue::Integer(42));
  EXPECT_EQ(atc->GetATCMessage(), "42");
  EXPECT_TRUE(Recorder.Entries.empty());  // the handlers show nothing themselves
}

}  // namespace
}  // namespace corvandel::test
