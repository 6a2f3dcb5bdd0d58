// The station's side of the multiplayer integration check against the real FlightGear (see
// tools/mp-integration-check.sh): an ATC station (the multiplayer library's thread, as the console
// runs it) peer-to-peer with FlightGear pilots, each started with --multiplay=out to the station and
// --multiplay=in on a port of its own and --httpd to read and set its properties. It checks, with
// evidence on standard output:
//   1. every pilot heard, with FlightGear's callsign
//   2. each within 0.05 NM of FlightGear's /position at the time of the read (sampled for 30 s),
//      the first pilot moving
//   3. the station's chat in every pilot's /sim/multiplay/chat-history, once
//   4. a chat line set in the last pilot's FlightGear arrives at the station, once
//   5. the transponder code set in the last pilot's FlightGear seen by the station within 2 s
//   6. the last pilot quits: the station lets it go within 12 s
//
//   mp-integration-driver --listen PORT --pilot CALLSIGN:HTTPPORT:INPORT ... [--wait-minutes N]
//                         [--shot FILE.png]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FgHttp.h"
#include "multiplayer/TMpStationThread.h"

namespace {

using namespace corvandel;
using namespace corvandel::multiplayer;
using corvandel::mpcheck::TFgHttp;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

struct TPilotSpec {
  std::string Callsign;
  std::uint16_t HttpPort = 0;
  std::uint16_t InPort = 0;
};

int Failures = 0;

void Report(bool passed, const std::string& line) {
  std::cout << (passed ? "PASS " : "FAIL ") << line << std::endl;
  if (!passed) ++Failures;
}

void Note(const std::string& line) {
  std::cout << "     " << line << std::endl;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

double Seconds(TClock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// The station as the console uses it: updates taken every 100 ms, events gathered.
class TStation {
 public:
  TStation(TMpStationSettings settings) : Thread(std::move(settings), [](const std::string& line) { Note(line); }) {
    Thread.Start();
  }
  ~TStation() { Thread.Stop(); }

  void Step() {
    TMpStationThread::TUpdate update = Thread.TakeUpdate();
    Last = update;
    for (TMpEvent& event : update.Events)
      Events.push_back(std::move(event));
  }
  const TMpPilot* Pilot(const std::string& callsign) const {
    if (!Last.Pilots) return nullptr;
    for (const TMpPilot& pilot : *Last.Pilots)
      if (pilot.Callsign == callsign) return &pilot;
    return nullptr;
  }
  // Steps every 100 ms until `done` or `patience` passed; true when done.
  template <typename F>
  bool Until(F done, TClock::duration patience) {
    const auto deadline = TClock::now() + patience;
    for (;;) {
      Step();
      if (done()) return true;
      if (TClock::now() >= deadline) return false;
      std::this_thread::sleep_for(100ms);  // the console's pace
    }
  }
  int ChatCount(const std::string& callsign, const std::string& text) const {
    int count = 0;
    for (const TMpEvent& event : Events)
      count += event.Kind == TMpEventKind::Chat && event.Callsign == callsign && event.Text == text;
    return count;
  }
  void Say(const std::string& text) { Thread.Say(text); }
  const TMpStationThread::TUpdate& LastUpdate() const { return Last; }

 private:
  TMpStationThread Thread;
  TMpStationThread::TUpdate Last;
  std::vector<TMpEvent> Events;
};

double DistanceNm(double latA, double lonA, double latB, double lonB) {
  const double north = (latB - latA) * 60.0;
  const double east = std::remainder(lonB - lonA, 360.0) * 60.0 * std::cos((latA + latB) / 2.0 * M_PI / 180.0);
  return std::hypot(north, east);
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

bool ParsePilot(const std::string& text, TPilotSpec& pilot) {
  const auto first = text.find(':');
  const auto second = text.find(':', first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  pilot.Callsign = text.substr(0, first);
  pilot.HttpPort = static_cast<std::uint16_t>(std::atoi(text.substr(first + 1, second - first - 1).c_str()));
  pilot.InPort = static_cast<std::uint16_t>(std::atoi(text.substr(second + 1).c_str()));
  return !pilot.Callsign.empty() && pilot.HttpPort != 0 && pilot.InPort != 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint16_t listen = 5000;
  std::vector<TPilotSpec> pilots;
  int waitMinutes = 15;
  std::string shot;  // a screenshot of the display (ImageMagick's import) once the chat arrived
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    TPilotSpec pilot;
    if (option == "--listen") {
      listen = static_cast<std::uint16_t>(std::atoi(value.c_str()));
    } else if (option == "--pilot" && ParsePilot(value, pilot)) {
      pilots.push_back(pilot);
    } else if (option == "--wait-minutes") {
      waitMinutes = std::atoi(value.c_str());
    } else if (option == "--shot") {
      shot = value;
    } else {
      std::cerr << "usage: mp-integration-driver --listen PORT --pilot CALLSIGN:HTTPPORT:INPORT ... "
                   "[--wait-minutes N] [--shot FILE.png]\n";
      return 2;
    }
  }
  if (pilots.empty()) {
    std::cerr << "at least one --pilot is needed\n";
    return 2;
  }

  TMpStationSettings settings;
  settings.Callsign = "PHNL_TW";
  settings.LatitudeDeg = 21.318691;
  settings.LongitudeDeg = -157.922407;
  settings.ElevationFt = 13.0;
  settings.FrequencyMhz = 118.1;
  settings.ListenAddress = "127.0.0.1";
  settings.ListenPort = listen;
  for (const TPilotSpec& pilot : pilots)
    settings.Destinations.push_back({"127.0.0.1", pilot.InPort});
  TStation station(settings);
  const auto started = TClock::now();

  // 1. Every pilot heard, with FlightGear's callsign.
  for (const TPilotSpec& pilot : pilots) {
    const bool heard = station.Until([&] { return station.Pilot(pilot.Callsign) != nullptr; },
                                     std::chrono::minutes(waitMinutes));
    TFgHttp fg(pilot.HttpPort);
    const auto callsign = fg.Text("/sim/multiplay/callsign");
    Report(heard && callsign == pilot.Callsign,
           "1. " + pilot.Callsign + " heard " + Fixed(Seconds(TClock::now() - started), 0) +
               " s after the start; FlightGear's /sim/multiplay/callsign \"" + callsign.value_or("?") + "\"");
    if (!heard) return 1;
  }

  // 2. Positions against FlightGear's own, sampled for 30 s.
  std::vector<double> worstNm(pilots.size(), 0.0);
  std::vector<double> fastestKt(pilots.size(), 0.0);
  int samples = 0;
  for (auto end = TClock::now() + 30s; TClock::now() < end; ++samples) {
    for (std::size_t i = 0; i < pilots.size(); ++i) {
      TFgHttp fg(pilots[i].HttpPort);
      const auto lat = fg.Number("/position/latitude-deg");
      const auto lon = fg.Number("/position/longitude-deg");
      station.Step();
      const TMpPilot* seen = station.Pilot(pilots[i].Callsign);
      if (!lat || !lon || seen == nullptr) {
        worstNm[i] = 1e9;
        continue;
      }
      const double distance = DistanceNm(*lat, *lon, seen->Place.LatitudeDeg, seen->Place.LongitudeDeg);
      worstNm[i] = std::max(worstNm[i], distance);
      fastestKt[i] = std::max(fastestKt[i], seen->Motion.GroundSpeedKt);
      if (samples % 5 == 0)
        Note(pilots[i].Callsign + ": FlightGear " + Fixed(*lat, 6) + " " + Fixed(*lon, 6) + ", station " +
             Fixed(seen->Place.LatitudeDeg, 6) + " " + Fixed(seen->Place.LongitudeDeg, 6) + " " +
             Fixed(seen->AltitudeFt, 0) + " ft " + Fixed(seen->Motion.GroundSpeedKt, 0) + " kt track " +
             Fixed(seen->Motion.TrackDeg, 0) + " (" + seen->Type + "): " + Fixed(distance, 4) + " NM apart");
    }
    std::this_thread::sleep_for(1s);
  }
  for (std::size_t i = 0; i < pilots.size(); ++i)
    Report(worstNm[i] <= 0.05, "2. " + pilots[i].Callsign + " at most " + Fixed(worstNm[i], 4) +
                                   " NM from FlightGear's /position over " + std::to_string(samples) +
                                   " samples, fastest " + Fixed(fastestKt[i], 0) + " kt");
  Report(fastestKt[0] >= 20.0, "2. " + pilots[0].Callsign + " moving: " + Fixed(fastestKt[0], 0) + " kt");

  // 3. The station's chat in every pilot's chat history, once.
  const std::string said = "All stations, PHNL_TW, Honolulu Tower is open on 118.1";
  station.Say(said);
  const auto sayAt = TClock::now();
  for (const TPilotSpec& pilot : pilots) {
    TFgHttp fg(pilot.HttpPort);
    std::string history;
    const bool arrived = station.Until(
        [&] {
          history = fg.Text("/sim/multiplay/chat-history").value_or("");
          return history.find(said) != std::string::npos;
        },
        30s);
    Report(arrived, "3. the station's chat in " + pilot.Callsign + "'s /sim/multiplay/chat-history after " +
                        Fixed(Seconds(TClock::now() - sayAt), 1) + " s");
  }
  // FlightGear shows the line on its screen for a few seconds.
  if (!shot.empty() && std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0)
    Note("screenshot with the line on FlightGear's screen: " + shot);
  station.Until([] { return false; }, 12s);  // the line is held ten seconds
  for (const TPilotSpec& pilot : pilots) {
    const std::string history = TFgHttp(pilot.HttpPort).Text("/sim/multiplay/chat-history").value_or("");
    Report(Occurrences(history, said) == 1,
           "3. " + pilot.Callsign + " shows it " + std::to_string(Occurrences(history, said)) + " time(s)");
  }

  // 4. A chat line set in the last pilot's FlightGear arrives at the station, once.
  const TPilotSpec& last = pilots.back();
  TFgHttp lastFg(last.HttpPort);
  const std::string request = "PHNL_TW, " + last.Callsign + " at the ramp, request taxi";
  const auto chatAt = TClock::now();
  lastFg.Set("/sim/multiplay/chat", request);
  const bool chatArrived = station.Until([&] { return station.ChatCount(last.Callsign, request) > 0; }, 30s);
  Report(chatArrived, "4. \"" + request + "\" from " + last.Callsign + " at the station after " +
                          Fixed(Seconds(TClock::now() - chatAt), 1) + " s");
  station.Until([] { return false; }, 12s);
  Report(station.ChatCount(last.Callsign, request) == 1,
         "4. the station took it " + std::to_string(station.ChatCount(last.Callsign, request)) + " time(s)");

  // 5. The transponder: power and mode ALT first, then a new code, timed.
  lastFg.Set("/controls/switches/master-bat", "true");
  lastFg.Set("/controls/switches/master-avionics", "true");
  lastFg.SetNumber("/instrumentation/transponder/inputs/knob-mode", 5);
  lastFg.SetNumber("/instrumentation/transponder/id-code", 1200);
  const bool replying = station.Until(
      [&] {
        const TMpPilot* seen = station.Pilot(last.Callsign);
        return seen != nullptr && seen->Transponder.Code == 1200;
      },
      60s);
  Note("transponder of " + last.Callsign + " replying: " + (replying ? "yes" : "no"));
  const auto squawkAt = TClock::now();
  lastFg.SetNumber("/instrumentation/transponder/id-code", 4321);
  const bool squawked = station.Until(
      [&] {
        const TMpPilot* seen = station.Pilot(last.Callsign);
        return seen != nullptr && seen->Transponder.Code == 4321;
      },
      10s);
  const double squawkS = Seconds(TClock::now() - squawkAt);
  const TMpPilot* squawker = station.Pilot(last.Callsign);
  Report(squawked && squawkS <= 2.0,
         "5. code 4321 set in FlightGear seen by the station after " + Fixed(squawkS, 2) + " s (Mode C " +
             (squawker != nullptr && squawker->Transponder.HasAltitude() ? std::to_string(squawker->Transponder.AltitudeFt) + " ft"
                                                                         : std::string("none")) + ")");

  // 6. The last pilot quits.
  const auto quitAt = TClock::now();
  lastFg.Run("exit");
  const bool gone = station.Until([&] { return station.Pilot(last.Callsign) == nullptr; }, 30s);
  Report(gone && Seconds(TClock::now() - quitAt) <= 12.0,
         "6. " + last.Callsign + " quit; gone from the station after " + Fixed(Seconds(TClock::now() - quitAt), 1) + " s");

  const auto& stats = station.LastUpdate().Stats;
  Note("station: " + std::to_string(stats.Received) + " datagrams received (" + std::to_string(stats.Unplaced) +
       " before FlightGear had placed its aircraft), " + std::to_string(stats.Dropped) + " dropped, " +
       std::to_string(stats.Sent) + " sent");
  std::cout << (Failures == 0 ? "all checks passed" : std::to_string(Failures) + " check(s) failed") << std::endl;
  return Failures == 0 ? 0 : 1;
}
