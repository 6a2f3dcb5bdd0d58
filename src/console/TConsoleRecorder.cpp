/*
 * Feeds the console's session events to a TRecorder: each applied poll becomes a TRecordedPoll
 * built from the controller's state, and operator commands pass on with only type casts. Failures
 * reported on the recorder's threads are queued under a mutex, gathered for kGatherStopsMs and
 * shown together on this object's thread, where a failed named recording is also closed and
 * OnNamedStopped is called.
 */
#include "console/TConsoleRecorder.h"

#include "platform/TMessageSeam.h"
#include "record/TRecordedPoll.h"
#include "simlink/WireFormat.h"
#include "traffic/TATC.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>
#include <utility>

namespace corvandel {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// One traffic table of the controller's slots, from the slot where it starts.
void CopyTable(const TATC& atc, int firstSlot, TTrafficTable& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int slot = firstSlot + static_cast<int>(i);
    // Each row is cleared first, so a slot with id 0 leaves an empty row rather than whatever the
    // table held before.
    table[i] = {};
    if (atc.GetSlot(slot).Id() == 0) continue;
    table[i].Entry = TTrafficEntryData::Decode(atc.GetSlot(slot));
    table[i].Supplement = TTrafficSupplementData::Decode(atc.GetSupplement(slot));
  }
}

}  // namespace

TConsoleRecorder::TConsoleRecorder(std::string folder, QObject* owner)
    : QObject(owner), Recorder(std::move(folder), [this](const std::string& message) { Stopped(message); }) {}

TConsoleRecorder::~TConsoleRecorder() = default;

std::string TConsoleRecorder::DefaultFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(base).filePath(QStringLiteral("corvandel/recordings")).toStdString();
}

std::string TConsoleRecorder::DefaultName() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")).toStdString();
}

TRecordedPoll TConsoleRecorder::PollOf(const TATC& atc) {
  TRecordedPoll poll;
  TOwnAircraftData& own = poll.World.Own;
  own.LatitudeDeg = atc.Latitude;
  own.LongitudeDeg = atc.Longitude;
  own.AltitudeFt = atc.Altitude;
  own.OnGround = atc.GetOnGround() != 0;
  own.Airline = atc.GetAirline();
  own.FlightNumber = atc.GetFlightNumber();
  own.Com1 = static_cast<std::uint16_t>(atc.GetCOM1());
  // Only the fraction of the local time counts: 2.75 gives 0.75, that is 64800 seconds; a fraction
  // that rounds to 86400 seconds wraps to 0 through the modulo.
  const double dayFraction = atc.GetLocalTime() - std::floor(atc.GetLocalTime());
  poll.World.SecondsOfDay =
      static_cast<int>(std::llround(dayFraction * static_cast<double>(kSecondsPerDay)) % kSecondsPerDay);
  CopyTable(atc, 0, poll.World.Ground);
  CopyTable(atc, TATC::kAirborneSlotBase, poll.World.Airborne);
  const auto& weather = atc.GetWeatherBlock();
  // Weather is decoded only when the block names a station; otherwise the poll keeps its default
  // weather.
  if (!wire::WeatherStation(weather.data()).empty())
    poll.Weather = wire::TWeatherReply::Decode(weather.data());
  return poll;
}

void TConsoleRecorder::PollApplied(const TATC& atc) {
  Recorder.RecordPoll(PollOf(atc));
}

void TConsoleRecorder::AircraftRemoved(std::int32_t simId, const std::string& callsign) {
  Recorder.RecordRemoval(simId, callsign);
}

void TConsoleRecorder::RunwayClosed(std::int32_t runway, std::int32_t designator) {
  Recorder.RecordRunwayClosure(runway, designator);
}

void TConsoleRecorder::MessageSent(const std::string& typed, const std::string& sent) {
  Recorder.RecordMessage(typed, sent);
}

void TConsoleRecorder::AnswerShown(std::int32_t key, const std::string& text) {
  // The key is narrowed to 8 bits, so a value outside 0 to 255 is stored modulo 256.
  Recorder.RecordAnswer(static_cast<std::uint8_t>(key), text);
}

void TConsoleRecorder::Stopped(const std::string& message) {
  std::lock_guard<std::mutex> guard(Lock);
  PendingStops.push_back(message);
  // Only the first stop since the last ShowStops posts the call; later ones just join the list.
  if (StopsPosted) return;
  StopsPosted = true;
  // Queued to this object's thread; a recording that stops with another (a full disk stops the
  // ring and the named recording alike) joins its message.
  QMetaObject::invokeMethod(
      this, [this] { QTimer::singleShot(kGatherStopsMs, this, [this] { ShowStops(); }); },
      Qt::QueuedConnection);
}

void TConsoleRecorder::ShowStops() {
  std::vector<std::string> stops;
  {
    std::lock_guard<std::mutex> guard(Lock);
    // List and flag are taken under the lock, so a stop arriving after this point posts a new
    // call.
    stops.swap(PendingStops);
    StopsPosted = false;
  }
  // A named recording that is still named but no longer running has failed; StopNamed clears it
  // before the handler is told.
  const bool namedStopped = Recorder.IsRecordingNamed() && !Recorder.IsNamedRunning();
  if (namedStopped) Recorder.StopNamed();
  std::string text;
  for (const std::string& stop : stops)
    text += (text.empty() ? "" : "\n") + stop;
  if (!text.empty()) Messages().ShowError(text);
  if (namedStopped && OnNamedStopped) OnNamedStopped();
}

}  // namespace corvandel
