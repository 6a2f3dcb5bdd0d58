// The console's side of the integration check against the real FlightGear (tools/fg-integration-check.sh
// starts FlightGear and the bridge): the real console main window in this process, on the display
// FlightGear shows on, connected through the bridge over the POSIX transport. It presses the console's
// own buttons and keys, reads FlightGear over its HTTP server, and prints the evidence of each point
// with PASS or FAIL. Exit status: the number of points that failed.

#include <signal.h>
#include <sys/types.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/TDeleteAircraftForm.h"
#include "console/TMainForm.h"
#include "controls/TmoxEdit.h"
#include "corvandel-fgbridge/FgGeometry.h"
#include "corvandel-fgbridge/FgReplies.h"
#include "simlink/TPosixTransport.h"
#include "simlink/TrafficState.h"
#include "traffic/TATC.h"
#include "traffic/TAircraft.h"
#include "traffic/TMessageForm.h"
#include "traffic/TShape.h"

namespace corvandel {

// The main window keeps its parts private and lets its test probe reach them; this program is the
// console's side of a test and reaches the same parts the same way.
class TMainFormProbe {
 public:
  // Holds a reference to the form rather than a copy, so each accessor reads the window's live
  // state; a probe must not outlive the form it was built on.
  explicit TMainFormProbe(TMainForm& form) : Form(form) {}
  TATC* ATC() const { return Form.ATC.get(); }
  bool Connected() const { return Form.Connected; }
  QToolButton* ConnectButton() const { return Form.ConnectButton; }
  QToolButton* GroundButton() const { return Form.GroundButton; }
  QSlider* RangeTrackBar() const { return Form.RangeTrackBar; }
  QLabel* TimeLabel() const { return Form.TimeLabel; }
  QLabel* PressureLabel() const { return Form.PressureLabel; }
  QLabel* WindLabel() const { return Form.WindLabel; }
  QLabel* TemperatureLabel() const { return Form.TemperatureLabel; }

 private:
  TMainForm& Form;
};

namespace {

// Point 2's limit, in nautical miles, on the distance between the console's track position and
// FlightGear's position for the same aircraft; a distance exactly equal to it still counts as
// close.
constexpr double kPositionToleranceNm = 0.05;
// The message window's COM indicator is compared against this exact colour, so only pure green
// counts as green for point 5.
constexpr TColor kLime = RGBColor(0, 255, 0);

// Filled from command-line pairs in main; SocketDir, Folder and BridgeLog are required there, the
// others keep these defaults.
struct TOptions {
  QString FlightGear = "http://localhost:8080";
  QString SocketDir;
  QString Folder;
  QString BridgeLog;
  QString Shot;
  // Zero means no process id was given, and point 7 then fails without stopping anything.
  pid_t FlightGearPid = 0;
};

// Flushes after each line, so the evidence is written out in order even if the process is killed
// or ends abruptly.
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The precision is passed through "%.*f"; for example, Fixed(0.05, 2) gives "0.05" and
// Fixed(0.03125, 4) gives "0.0312" or "0.0313", depending on rounding.
std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// QTest::qWait keeps processing events while it waits, so the console's timers, transport and
// redraws go on during every pause in this check.
void Run(int ms) {
  QTest::qWait(ms);
}

// FlightGear over its HTTP server, waited for with the event loop running (the console goes on).
class TFlightGear {
 public:
  // Turns off any proxy, so requests to a localhost URL go straight to FlightGear's HTTP server.
  explicit TFlightGear(QString url) : Url(std::move(url)) { Manager.setProxy(QNetworkProxy::NoProxy); }

  // An empty optional means the request did not come back with HTTP 200.
  std::optional<QByteArray> Get(const QString& path) { return Send(path, nullptr); }
  bool Post(const QString& path, const QByteArray& body) { return Send(path, &body).has_value(); }

  // Reads the AI model tree three levels deep. A failed request or a body that ParseAiModels
  // rejects both give nullopt; the parse error text is dropped.
  std::optional<TFgAiModels> Models() {
    const std::optional<QByteArray> body = Get("/json/ai/models?d=3");
    if (!body) return std::nullopt;
    TFgAiModels models;
    std::string error;
    if (!ParseAiModels(body->toStdString(), models, error)) return std::nullopt;
    return models;
  }
  // The path is given whole, including the /json prefix and any depth query. It returns nullopt on
  // a failed request or a parse failure, like Models.
  std::optional<TFgValues> Values(const QString& path) {
    const std::optional<QByteArray> body = Get(path);
    if (!body) return std::nullopt;
    TFgValues values;
    std::string error;
    if (!ParsePropertyValues(body->toStdString(), values, error)) return std::nullopt;
    return values;
  }
  // Posts {"value": ...} in compact JSON to the property's /json path. Only HTTP 200 counts as
  // success.
  bool SetValue(const QString& property, const QJsonValue& value) {
    return Post("/json" + property,
                QJsonDocument(QJsonObject{{"value", value}}).toJson(QJsonDocument::Compact));
  }

 private:
  // Blocks the caller in a nested event loop until the reply finishes, while the console keeps
  // running. The 5 s transfer timeout ends a stalled request, so the loop cannot wait forever. A
  // transport error carries no HTTP status, so it reads as 0 and gives nullopt.
  std::optional<QByteArray> Send(const QString& path, const QByteArray* body) {
    QNetworkRequest request(QUrl(Url + path, QUrl::StrictMode));
    request.setTransferTimeout(5000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = body != nullptr ? Manager.post(request, *body) : Manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // deleteLater only deletes the reply once control returns to an event loop, so reading its
    // status and body on the next lines is still valid.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) return std::nullopt;
    return reply->readAll();
  }

  QString Url;
  QNetworkAccessManager Manager;
};

// The bridge's own record of which slot id it gave which FlightGear aircraft.
std::map<std::int32_t, std::int32_t> SlotToFgId(const QString& bridgeLog) {
  // Keys are the bridge's negative slot ids, as captured by the regex, mapped to FlightGear ids.
  // If the same slot appears on more than one line, the later line wins. If the log can't be
  // opened, the map is empty and no aircraft will match.
  std::map<std::int32_t, std::int32_t> ids;
  QFile file(bridgeLog);
  if (!file.open(QIODevice::ReadOnly)) return ids;
  static const QRegularExpression added(QStringLiteral(" aircraft-added id=(-\\d+) fg-id=(\\d+) "));
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QRegularExpressionMatch match = added.match(QString::fromLatin1(line));
    if (match.hasMatch()) ids[match.captured(1).toInt()] = match.captured(2).toInt();
  }
  return ids;
}

// Counts lines whose text from byte 9 on starts with the event name followed by a space; the first
// nine bytes of each line are skipped. The space keeps one event name from matching a longer name
// that begins with it.
int CountLines(const QString& bridgeLog, const QString& event) {
  QFile file(bridgeLog);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  int count = 0;
  for (const QByteArray& line : file.readAll().split('\n'))
    count += line.mid(9).startsWith(event.toLatin1() + ' ') ? 1 : 0;
  return count;
}

// The bridge's last line of an event, waited for up to 3 s.
std::string LastLine(const QString& bridgeLog, const QString& event) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    QFile file(bridgeLog);
    std::string last;
    if (file.open(QIODevice::ReadOnly)) {
      for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.mid(9).startsWith(event.toLatin1() + ' ')) last = line.toStdString();
      }
    }
    if (!last.empty() || clock.elapsed() > 3000)
      return last.empty() ? "(no " + event.toStdString() + " line)" : last;
    Run(100);
  }
}

// Counts an aircraft as drawn only if it is not gone, has a non-negative TrackX, and is in a state
// that IsOnScope accepts.
bool Drawn(const TAircraft& aircraft) {
  return !aircraft.Gone && aircraft.TrackX >= 0 && trafficstate::IsOnScope(aircraft.State);
}

// Runs the numbered points against one connected console and one FlightGear, and counts each FAIL
// in Failures, which main returns as the exit status.
class TCheck {
 public:
  TCheck(const TOptions& options, TMainForm& form)
      : Options(options), Form(form), Ui(form), FlightGear(options.FlightGear) {}

  int Failures = 0;

  // Prints the point's verdict and a blank line. Only a failed point adds to Failures.
  void Result(int point, const std::string& what, bool passed) {
    Say("POINT " + std::to_string(point) + " " + (passed ? "PASS" : "FAIL") + ": " + what);
    Say("");
    if (!passed) ++Failures;
  }

  // Clicks the console's own connect button instead of calling into the form, so the real UI path
  // is exercised.
  bool Connect() {
    QTest::mouseClick(Ui.ConnectButton(), Qt::LeftButton);
    Run(500);
    Say("console: \"Connect To FS\" pressed; connected=" + std::string(Ui.Connected() ? "yes" : "no") +
        ", button now \"" + Ui.ConnectButton()->text().toStdString() + "\"");
    // Taxiing traffic on the scope too, and the largest range (FlightGear's traffic flies between the
    // islands, up to 190 NM from PHNL).
    if (!Ui.GroundButton()->isChecked()) QTest::mouseClick(Ui.GroundButton(), Qt::LeftButton);
    // Sets the slider's value directly to its maximum instead of dragging it.
    Ui.RangeTrackBar()->setValue(Ui.RangeTrackBar()->maximum());
    // Polls every 500 ms for up to 120 s until 20 aircraft that are not gone are tracked. Reaching
    // that count is not required: only the connected flag decides the return value, and points 1
    // and 2 judge the traffic.
    QElapsedTimer waited;
    waited.start();
    while (Tracked() < 20 && waited.elapsed() < 120000)
      Run(500);
    Say("console: " + std::to_string(Tracked()) + " aircraft tracked after " +
        std::to_string(waited.elapsed()) + " ms; status line: time " + Ui.TimeLabel()->text().toStdString() +
        ", wind " + Ui.WindLabel()->text().toStdString() + ", QNH " +
        Ui.PressureLabel()->text().toStdString() + ", temp " + Ui.TemperatureLabel()->text().toStdString());
    return Ui.Connected();
  }

  // Counts the ATC list's records that are not gone. Gone records can stay in the list, so the
  // list's size is not used.
  int Tracked() const {
    int count = 0;
    for (const auto& aircraft : Ui.ATC()->GetAircraftList())
      count += aircraft->Gone ? 0 : 1;
    return count;
  }

  // Point 1 and 2: the identifications and positions against FlightGear's.
  void TrafficMatches() {
    // FlightGear frozen: its aircraft stay where they were read, whenever that was.
    FlightGear.SetValue("/sim/freeze/master", true);
    // With the master and clock freeze both set, FlightGear's positions stop changing, so the 4 s
    // wait lets the bridge and the console catch up to the same positions that are read next.
    FlightGear.SetValue("/sim/freeze/clock", true);
    Say("FlightGear frozen (/sim/freeze/master, /sim/freeze/clock); waiting 4 s for the bridge's reads and a "
        "console poll");
    Run(4000);
    const std::optional<TFgAiModels> models = FlightGear.Models();
    // The slot map comes from the log as it stands now. An aircraft added after this read shows as
    // having no FlightGear aircraft.
    const std::map<std::int32_t, std::int32_t> slotIds = SlotToFgId(Options.BridgeLog);
    if (!models) {
      Result(1, "FlightGear's /ai/models could not be read", false);
      return;
    }
    // Points into models->Aircraft, which stays alive for the whole method.
    std::map<std::int32_t, const TFgAiAircraft*> byId;
    for (const TFgAiAircraft& aircraft : models->Aircraft)
      byId[aircraft.Id] = &aircraft;
    Say("FlightGear lists " + std::to_string(models->Aircraft.size()) + " valid AI aircraft (" +
        std::to_string(models->OtherCount) + " other models, ships)");
    Say(" key  console-id       fg-id flightgear-callsign state      console lat/lon          flightgear "
        "lat/lon       off NM  on scope");
    int matched = 0;
    int drawn = 0;
    double worst = 0.0;
    bool allClose = true;
    for (const auto& record : Ui.ATC()->GetAircraftList()) {
      if (record->Gone) continue;
      // The console key is the negated slot id; for example, console key 7 is looked up as slot -7
      // in the bridge log.
      const auto slot = slotIds.find(-record->Key);
      const TFgAiAircraft* fg = nullptr;
      if (slot != slotIds.end()) {
        const auto found = byId.find(slot->second);
        if (found != byId.end()) fg = found->second;
      }
      char line[256];
      if (fg == nullptr) {
        std::snprintf(line, sizeof line, "%4d  %-14s  (no FlightGear aircraft for this slot id)", record->Key,
                      record->ATCId.c_str());
        Say(line);
        allClose = false;
        continue;
      }
      const double off =
          fggeo::DistanceNm(record->TrackLatitude, record->TrackLongitude, fg->LatitudeDeg, fg->LongitudeDeg);
      // Compares the console's identification with the first 14 characters of FlightGear's
      // callsign, so a longer callsign still matches if its first 14 characters agree.
      const bool same = record->ATCId == fg->Callsign.substr(0, 14);
      const bool scope = Drawn(*record);
      std::snprintf(line, sizeof line, "%4d  %-14s %5d %-19s %-10s %9.5f %10.5f   %9.5f %10.5f   %6.4f  %s%s",
                    record->Key, record->ATCId.c_str(), fg->Id, fg->Callsign.c_str(),
                    trafficstate::StateName(record->State), record->TrackLatitude, record->TrackLongitude,
                    fg->LatitudeDeg, fg->LongitudeDeg, off, scope ? "drawn" : "-",
                    same ? "" : "  CALLSIGN DIFFERS");
      Say(line);
      worst = std::max(worst, off);
      // An aircraft counts toward point 1 only if both the identification and the position agree.
      // A single mismatch of either kind makes point 2 fail through allClose.
      if (same && off <= kPositionToleranceNm) ++matched;
      if (off > kPositionToleranceNm || !same) allClose = false;
      drawn += scope ? 1 : 0;
    }
    Say("tracked by the console: " + std::to_string(Tracked()) +
        ", identification equal to FlightGear's callsign " + "and within " + Fixed(kPositionToleranceNm, 2) +
        " NM: " + std::to_string(matched) + ", drawn on the scope now: " + std::to_string(drawn) +
        " (parked aircraft are not drawn), largest distance " + Fixed(worst, 4) + " NM");
    Result(1,
           ">= 20 AI aircraft whose identifications match FlightGear's callsigns (" +
               std::to_string(matched) + ")",
           matched >= 20);
    // Requires at least one matched aircraft as well, so an empty traffic list cannot pass point
    // 2.
    Result(2,
           "every aircraft within 0.05 NM of FlightGear's position at the time of the read (largest " +
               Fixed(worst, 4) + " NM)",
           allClose && matched > 0);
    if (!Options.Shot.isEmpty()) {
      // Waits 1.2 s so that the scope has redrawn before ImageMagick's import captures the whole
      // root window.
      Run(1200);
      QProcess::execute("import", {"-window", "root", Options.Shot});
      Say("screenshot: " + Options.Shot.toStdString());
    }
    FlightGear.SetValue("/sim/freeze/master", false);
    FlightGear.SetValue("/sim/freeze/clock", false);
    Say("FlightGear running again");

    // The same while FlightGear flies: the nearest of its positions in the last seconds.
    std::vector<std::pair<qint64, TFgAiModels>> history;
    // Samples FlightGear about every 100 ms for 4 s while it runs again, and keeps each sample
    // with its elapsed time. A failed read just leaves a gap in the history.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4000) {
      if (std::optional<TFgAiModels> sample = FlightGear.Models())
        history.emplace_back(clock.elapsed(), *sample);
      Run(100);
    }
    double worstMoving = 0.0;
    int compared = 0;
    const std::map<std::int32_t, std::int32_t> slotIdsNow = SlotToFgId(Options.BridgeLog);
    for (const auto& record : Ui.ATC()->GetAircraftList()) {
      if (record->Gone) continue;
      const auto slot = slotIdsNow.find(-record->Key);
      if (slot == slotIdsNow.end()) continue;
      // 1e9 marks "never seen in any sample". Only aircraft found at least once are counted in
      // compared and worstMoving.
      double nearest = 1e9;
      for (const auto& [at, sample] : history) {
        for (const TFgAiAircraft& aircraft : sample.Aircraft) {
          if (aircraft.Id == slot->second) {
            nearest = std::min(nearest, fggeo::DistanceNm(record->TrackLatitude, record->TrackLongitude,
                                                          aircraft.LatitudeDeg, aircraft.LongitudeDeg));
          }
        }
      }
      if (nearest < 1e9) {
        ++compared;
        worstMoving = std::max(worstMoving, nearest);
      }
    }
    // This moving comparison is only reported and does not feed any point's verdict.
    Say("while FlightGear flies: " + std::to_string(compared) +
        " aircraft compared with FlightGear's positions of the " + "last 4 s (" +
        std::to_string(history.size()) + " reads), largest distance to the nearest " + Fixed(worstMoving, 4) +
        " NM");
  }

  // Point 3: F3 removes an aircraft; FlightGear's node turns invalid.
  void Removal() {
    // Looks for a parked aircraft that FlightGear also lists; if the models can't be read, every
    // record is skipped and point 3 fails below.
    const std::optional<TFgAiModels> models = FlightGear.Models();
    const std::map<std::int32_t, std::int32_t> slotIds = SlotToFgId(Options.BridgeLog);
    const TAircraft* victim = nullptr;
    const TFgAiAircraft* fg = nullptr;
    for (const auto& record : Ui.ATC()->GetAircraftList()) {
      if (record->Gone || !models) continue;
      const auto slot = slotIds.find(-record->Key);
      if (slot == slotIds.end()) continue;
      for (const TFgAiAircraft& aircraft : models->Aircraft) {
        if (aircraft.Id == slot->second && record->State == trafficstate::kParked) {
          victim = record.get();
          fg = &aircraft;
        }
      }
      if (victim != nullptr) break;
    }
    if (victim == nullptr) {
      Result(3, "no parked aircraft to remove", false);
      return;
    }
    const std::int32_t key = victim->Key;
    // Takes a copy of the chosen FlightGear entry, so its node index and id stay available for the
    // rest of the method.
    const TFgAiAircraft target = *fg;
    Say("removing " + victim->ATCId + " with F3: the console's number " + std::to_string(key) +
        ", FlightGear's aircraft[" + std::to_string(target.NodeIndex) + "] id " + std::to_string(target.Id));
    // F3 opens the delete dialog modally, and the keyClick below doesn't return until that dialog
    // closes. This timer fires 100 ms later inside the dialog's own loop, types the key into the
    // ID field, and confirms with F3. If no such dialog is active, it does nothing.
    QTimer::singleShot(100, [key] {
      auto* dialog = qobject_cast<TDeleteAircraftForm*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      dialog->IDEdit->selectAll();
      QTest::keyClicks(dialog->IDEdit, QString::number(key));
      QTest::keyClick(dialog->IDEdit, Qt::Key_F3);
    });
    // Once this returns, the dialog has closed, so the clock below starts at the moment of
    // confirmation.
    QTest::keyClick(&Form, Qt::Key_F3);
    // The dialog was confirmed and closed: the console has sent the remove request.
    QElapsedTimer clock;
    clock.start();
    // %5B and %5D are the URL-encoded brackets of aircraft[n]; this is needed because the URL is
    // built in StrictMode.
    const QString node = QString("/json/ai/models/aircraft%5B%1%5D?d=1").arg(target.NodeIndex);
    bool removed = false;
    std::string seen;
    while (!removed && clock.elapsed() < 6000) {
      if (const std::optional<TFgValues> values = FlightGear.Values(node)) {
        const std::optional<bool> valid = FlagValue(*values, "valid");
        const std::optional<double> id = NumberValue(*values, "id");
        seen = "valid=" + std::string(valid ? (*valid ? "true" : "false") : "?") +
               " id=" + (id ? std::to_string(static_cast<int>(*id)) : "?");
        // Removal is recognised either when valid turns false or when the node now holds a
        // different id, since FlightGear may reuse the same node index for another aircraft.
        removed = (valid && !*valid) || (id && static_cast<int>(*id) != target.Id);
      }
      if (!removed) Run(100);
    }
    const qint64 took = clock.elapsed();
    Say("FlightGear's aircraft[" + std::to_string(target.NodeIndex) + "]: " + seen + " " +
        std::to_string(took) + " ms after the F3 dialog was confirmed");
    Say("bridge: " + LastLine(Options.BridgeLog, "removed"));
    // Polling goes on for up to 6 s so that a late removal can still be reported, but the point
    // passes only within 3000 ms.
    Result(3,
           "F3 removal makes FlightGear's aircraft valid false within 3 s (" + std::to_string(took) + " ms)",
           removed && took <= 3000);
  }

  // Point 4: a typed message appears in /sim/messages/atc.
  void Message() {
    // Puts the current second into the text, so that a message left over from an earlier run is
    // unlikely to equal this one.
    const QString typed = QStringLiteral("N%1, descend and maintain 3000").arg(QTime::currentTime().second());
    // Also shows the message window for Com1 and RogerKey, which run after this and read it.
    MessageForm->show();
    MessageForm->MessageEdit->setText(typed);
    QTest::keyClick(MessageForm->MessageEdit, Qt::Key_Return);
    // The console's log line for the message is what FlightGear must hold, not the typed text,
    // because the console may rewrite the message before sending it.
    const QString logged = MessageForm->Memo->toPlainText().split('\n').last();
    QElapsedTimer clock;
    clock.start();
    QString shown;
    while (clock.elapsed() < 5000) {
      if (const std::optional<TFgValues> values = FlightGear.Values("/json/sim/messages/atc")) {
        shown = QString::fromStdString(TextValue(*values, "").value_or(""));
        // Stops polling as soon as FlightGear's property equals the logged line. Otherwise it
        // keeps the last value read, up to 5 s.
        if (shown == logged) break;
      }
      Run(100);
    }
    Say("typed \"" + typed.toStdString() + "\"; the message log shows \"" + logged.toStdString() +
        "\"; FlightGear's /sim/messages/atc holds \"" + shown.toStdString() + "\" after " +
        std::to_string(clock.elapsed()) + " ms");
    Result(4, "the typed message (as ATC.txt rewrote it) appears in FlightGear's /sim/messages/atc",
           !logged.isEmpty() && shown == logged);
  }

  // Point 5: FlightGear's COM1 set to the message window's frequency turns the indicator green.
  void Com1() {
    // Reads the frequency from the field as the console shows it.
    const QString field = MessageForm->COMEdit->text();
    const std::optional<TFgValues> before = FlightGear.Values("/json/instrumentation/comm/frequencies?d=1");
    // The field's number is divided by 100 to give MHz; for example, a field of 12190 gives
    // 121.90.
    const double mhz = field.toDouble() / 100.0;
    // Gives the console 2.5 s to settle the indicator, so that the colour read before the change
    // is the one for FlightGear's current COM1.
    Run(2500);
    const TColor colourBefore = MessageForm->COMShape->GetBrushColor();
    Say("message window's field: " + field.toStdString() + "; FlightGear's COM1: " +
        (before ? Fixed(NumberValue(*before, "selected-mhz").value_or(0.0), 3) : std::string("?")) +
        "; indicator " + (colourBefore == kLime ? "green" : "not green") + " (colour 0x" +
        QString::number(colourBefore, 16).toStdString() + ")");
    FlightGear.SetValue("/instrumentation/comm/frequencies/selected-mhz", mhz);
    Say("FlightGear's COM1 set to " + Fixed(mhz, 3) + " over its HTTP server");
    QElapsedTimer clock;
    clock.start();
    while (MessageForm->COMShape->GetBrushColor() != kLime && clock.elapsed() < 6000)
      Run(100);
    const bool green = MessageForm->COMShape->GetBrushColor() == kLime;
    Say("indicator " + std::string(green ? "green" : "not green") + " after " +
        std::to_string(clock.elapsed()) + " ms");
    // Requires the indicator to be not green first, so a COM1 that already matched cannot pass
    // without the change having had an effect.
    Result(5, "setting FlightGear's COM1 to the message window's field turns the indicator green",
           colourBefore != kLime && green);
  }

  // Point 6: the "Roger!" key pressed in FlightGear's window.
  void RogerKey() {
    // Is read only for the before-and-after report. The comparison uses first, read just below.
    const std::optional<TFgValues> before = FlightGear.Values("/json/corvandel/pilot-keys?d=1");
    QProcess search;
    // Uses the first window id printed by xdotool. An empty result is reported, and the xdotool
    // calls below still run.
    search.start("xdotool", {"search", "--name", "FlightGear"});
    search.waitForFinished(5000);
    const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    Say("FlightGear's window: " + (window.isEmpty() ? std::string("not found") : window.toStdString()));
    const int memoLines = MessageForm->Memo->toPlainText().split('\n').size();
    // Returns -1 when the property can't be read, so a failed read never counts as the counter
    // having risen.
    const auto roger = [this]() -> double {
      const std::optional<TFgValues> values = FlightGear.Values("/json/corvandel/pilot-keys?d=1");
      return values ? NumberValue(*values, "roger").value_or(-1) : -1;
    };
    const double first = roger();
    double now = first;
    // The key goes to FlightGear's window itself: first as an event sent to that window, then, should
    // FlightGear not take it, typed on the keyboard (XTEST) with FlightGear's window focused and the
    // pointer over it (the console's windows on the same display may hold the focus).
    for (int attempt = 1; attempt <= 3 && now <= first; ++attempt) {
      QProcess::execute("xdotool", {"windowfocus", "--sync", window});
      QProcess::execute("xdotool", {"mousemove", "--window", window, "320", "240"});
      if (attempt == 1) {
        QProcess::execute("xdotool", {"key", "--window", window, "o"});
      } else {
        QProcess::execute("xdotool", {"key", "o"});
      }
      Say("xdotool, attempt " + std::to_string(attempt) + ": pressed o " +
          (attempt == 1 ? "sent to FlightGear's window" : "on the keyboard, FlightGear's window focused") +
          " (bound to /corvandel/pilot-keys/roger)");
      QElapsedTimer waited;
      waited.start();
      while ((now = roger()) <= first && waited.elapsed() < 3000)
        Run(200);
    }
    Say("FlightGear's /corvandel/pilot-keys/roger: " +
        (before ? Fixed(NumberValue(*before, "roger").value_or(-1), 0) : std::string("?")) + " -> " +
        Fixed(now, 0));
    QElapsedTimer clock;
    clock.start();
    // Waits up to 6 s for the log to end with "Roger!". The verdict also requires at least one new
    // line, so an earlier "Roger!" on the last line cannot pass.
    while (!MessageForm->Memo->toPlainText().endsWith(QStringLiteral("Roger!")) && clock.elapsed() < 6000)
      Run(100);
    const QStringList lines = MessageForm->Memo->toPlainText().split('\n');
    Say("bridge: " + LastLine(Options.BridgeLog, "key-pressed"));
    Say("message log's last line: \"" + lines.last().toStdString() + "\" (" +
        std::to_string(lines.size() - memoLines) + " new line) " + std::to_string(clock.elapsed()) +
        " ms later");
    Result(6, "the \"Roger!\" key pressed in FlightGear's window puts \"Roger!\" into the message log",
           lines.size() > memoLines && lines.last() == QStringLiteral("Roger!"));
  }

  // Point 7: FlightGear stopped for 20 s; the console stays responsive; the traffic comes back.
  void StoppedFlightGear() {
    // Without a process id there is nothing to stop, so point 7 is failed here rather than
    // skipped.
    if (Options.FlightGearPid <= 0) {
      Result(7, "no FlightGear process id given", false);
      return;
    }
    // The number of flightgear-lost lines before the stop, so that exactly one new loss can be
    // required.
    const int lostBefore = CountLines(Options.BridgeLog, "flightgear-lost");
    qint64 worstGap = 0;
    qint64 ticks = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    // A 50 ms timer on the console's own event loop; the longest gap between its ticks shows how
    // long the loop was blocked while FlightGear was stopped. The lambda captures locals by
    // reference, so the timer is stopped before they go out of scope.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      worstGap = std::max(worstGap, sinceTick.restart());
      ++ticks;
    });
    probe.start(50);
    const int trackedBefore = Tracked();
    // SIGSTOP freezes FlightGear without ending it, so its HTTP server and the bridge's connection
    // stop answering for 20 s.
    kill(Options.FlightGearPid, SIGSTOP);
    Say("kill -STOP " + std::to_string(Options.FlightGearPid) + " (FlightGear); " +
        std::to_string(trackedBefore) + " aircraft tracked");
    QElapsedTimer clock;
    clock.start();
    int trackedLowest = trackedBefore;
    qint64 emptyAt = -1;
    while (clock.elapsed() < 20000) {
      Run(250);
      trackedLowest = std::min(trackedLowest, Tracked());
      // Records the first moment the console tracked no aircraft, for the report only.
      if (emptyAt < 0 && Tracked() == 0) emptyAt = clock.elapsed();
    }
    probe.stop();
    const qint64 stoppedGap = worstGap;
    Say("during the 20 s: the console's event loop ran a 50 ms timer " + std::to_string(ticks) +
        " times, longest gap " + std::to_string(stoppedGap) + " ms; aircraft tracked fell to " +
        std::to_string(trackedLowest) +
        (emptyAt >= 0 ? " (none after " + std::to_string(emptyAt) + " ms)" : "") + "; time shown " +
        Ui.TimeLabel()->text().toStdString());
    Say("bridge: " + LastLine(Options.BridgeLog, "flightgear-lost"));
    kill(Options.FlightGearPid, SIGCONT);
    Say("kill -CONT " + std::to_string(Options.FlightGearPid));
    clock.restart();
    // Traffic counts as back once at least half the earlier count is tracked, with a minimum of
    // one; for example, 25 before needs 12, and 1 before needs 1. It waits up to 60 s.
    while (Tracked() < std::max(1, trackedBefore / 2) && clock.elapsed() < 60000)
      Run(250);
    const qint64 back = clock.elapsed();
    Say("traffic back: " + std::to_string(Tracked()) + " aircraft tracked " + std::to_string(back) +
        " ms after kill -CONT (new records: the console aged the old ones out)");
    Say("bridge: " + LastLine(Options.BridgeLog, "flightgear-back"));
    // Passes only if every event-loop gap stayed under 500 ms, the bridge logged exactly one new
    // flightgear-lost line, and the traffic is still back when checked.
    Result(7,
           "FlightGear stopped for 20 s: the console stays responsive (longest event-loop gap " +
               std::to_string(stoppedGap) + " ms) and the traffic comes back after kill -CONT",
           stoppedGap < 500 && CountLines(Options.BridgeLog, "flightgear-lost") == lostBefore + 1 &&
               Tracked() >= std::max(1, trackedBefore / 2));
  }

 private:
  // A reference to main's options, which outlive the check.
  const TOptions& Options;
  TMainForm& Form;
  TMainFormProbe Ui;
  TFlightGear FlightGear;
};

}  // namespace
}  // namespace corvandel

// Exit codes: 100 for usage errors, 99 if the console didn't connect, otherwise the number of
// failed points (0 to 7).
int main(int argc, char** argv) {
  using namespace corvandel;
  QApplication application(argc, argv);
  TOptions options;
  const QStringList arguments = QApplication::arguments();
  // Reads arguments as name and value pairs. An unknown name is skipped together with its value,
  // and a trailing name with no value is ignored.
  for (int i = 1; i + 1 < arguments.size(); i += 2) {
    const QString& name = arguments[i];
    const QString& value = arguments[i + 1];
    if (name == "--flightgear")
      options.FlightGear = value;
    else if (name == "--socket-dir")
      options.SocketDir = value;
    else if (name == "--folder")
      options.Folder = value;
    else if (name == "--bridge-log")
      options.BridgeLog = value;
    else if (name == "--shot")
      options.Shot = value;
    else if (name == "--fg-pid")
      options.FlightGearPid = static_cast<pid_t>(value.toInt());
  }
  if (options.SocketDir.isEmpty() || options.Folder.isEmpty() || options.BridgeLog.isEmpty()) {
    std::fprintf(
        stderr,
        "usage: fg-integration-driver --socket-dir DIR --folder DIR --bridge-log FILE [--flightgear URL] "
        "[--fg-pid PID] [--shot FILE]\n");
    return 100;
  }
  // Makes the given folder the working directory before the form is built, so the console's
  // relative file paths resolve there.
  QDir::setCurrent(options.Folder);
  TPosixTransport transport(options.SocketDir.toStdString());
  TMainForm form(transport);
  form.resize(940, 880);
  // Places the console to the right, leaving the left side of the screen for FlightGear's window,
  // which is moved to 0,0 below.
  form.move(650, 0);
  form.show();
  // FlightGear's window beside the console's, for the screenshot.
  QProcess search;
  search.start("xdotool", {"search", "--name", "FlightGear"});
  search.waitForFinished(5000);
  const QString flightGearWindow =
      QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
  if (!flightGearWindow.isEmpty()) QProcess::execute("xdotool", {"windowmove", flightGearWindow, "0", "0"});
  // Lets the windows show and settle before MessageForm is read and the check begins.
  Run(1500);
  if (MessageForm != nullptr) MessageForm->move(0, 520);
  TCheck check(options, form);
  if (!check.Connect()) {
    Say("the console did not connect");
    return 99;
  }
  // The checks run in this order for reasons. Removal needs FlightGear running again after
  // TrafficMatches unfreezes it. Com1 and RogerKey use the message window that Message shows.
  // StoppedFlightGear stops the process, so it comes last.
  check.TrafficMatches();
  check.Removal();
  check.Message();
  check.Com1();
  check.RogerKey();
  check.StoppedFlightGear();
  Say(std::to_string(check.Failures) + " point(s) failed");
  return check.Failures;
}
