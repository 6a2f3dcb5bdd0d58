// What FlightGear's HTTP server answers reaches the bridge's JSON snapshot parser. The first input
// byte chooses the reply: 'A' the bulk read of /ai/models (then mapped twice, as two reads), 'P' a
// property node, 'N' an airport of the navigation data (then its runways are used), 'M' a METAR,
// anything else all of them at once as one read. Whatever arrives, the values kept lie in their
// ranges and the tables hold only sound slots.

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "corvandel-fgbridge/FgReplies.h"
#include "corvandel-fgbridge/FgTrafficRules.h"
#include "corvandel-fgbridge/FgWeather.h"
#include "corvandel-fgbridge/TFgTrafficMapper.h"
#include "simlink/TrafficState.h"

namespace {

using namespace corvandel;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckModels(const TFgAiModels& models) {
  std::set<std::int32_t> ids;
  for (const TFgAiAircraft& aircraft : models.Aircraft) {
    Check(aircraft.Id > 0 && ids.insert(aircraft.Id).second);
    Check(std::abs(aircraft.LatitudeDeg) <= 90.0 && std::abs(aircraft.LongitudeDeg) <= 180.0);
    Check(aircraft.HeadingDeg >= 0.0 && aircraft.HeadingDeg < 360.0);
    Check(std::isfinite(aircraft.AltitudeFt) && std::isfinite(aircraft.SpeedKt) &&
          std::isfinite(aircraft.VerticalSpeedFps));
    Check(aircraft.Callsign.size() <= 64 && aircraft.Departure.size() <= 8 && aircraft.Arrival.size() <= 8);
  }
}

// Every listed slot carries a negative id of its own and a state of the life cycle in its table.
void CheckTables(const TFgTrafficMapper& mapper) {
  std::set<std::int32_t> ids;
  for (const auto* table : {&mapper.Ground(), &mapper.Airborne()}) {
    for (const TTrafficListing& listing : *table) {
      if (listing.Entry.Id == 0) continue;
      Check(listing.Entry.Id < 0 && ids.insert(listing.Entry.Id).second);
      const std::uint8_t state = listing.Entry.State;
      Check(state >= trafficstate::kParked && state <= trafficstate::kTaxiIn);
      Check(trafficstate::IsGroundState(state) == (table == &mapper.Ground()));
      Check(listing.Supplement.RunwayNumber <= 36 && listing.Supplement.RunwayDesignator <= 3);
    }
  }
}

void MapTwice(TFgWorldState& state) {
  TSimEventLog log(nullptr);
  TFgTrafficMapper mapper(log);
  const auto now = TFgTrafficMapper::TClock::now();
  mapper.Update(state, now);
  CheckTables(mapper);
  mapper.Update(state, now + std::chrono::seconds(70));
  CheckTables(mapper);
}

void FuzzAirport(std::string_view reply) {
  TFgAirport airport;
  std::string error;
  if (!ParseNavdbAirport(reply, "PHNL", airport, error)) return;
  for (const TFgRunway& runway : airport.Runways) {
    Check(runway.HeadingDeg >= 0.0 && runway.HeadingDeg < 360.0 && runway.LengthM > 0.0);
    Check(!runway.HasThreshold || std::abs(runway.ThresholdLatitudeDeg) <= 90.0);
  }
  fgrules::WindRunway(airport, 150.0, 3.0);
  fgrules::RunwayAlong(airport, airport.LatitudeDeg, airport.LongitudeDeg, 90.0, 100.0, 300.0, 0.0, 150.0, 3.0);
  // The airport serves a read whose aircraft depart there.
  TFgWorldState state;
  auto airports = std::make_shared<TFgAirports>();
  (*airports)["PHNL"] = airport;
  state.Airports = airports;
  for (int i = 0; i < 4; ++i) {
    TFgAiAircraft aircraft;
    aircraft.Id = i + 1;
    aircraft.Departure = "PHNL";
    aircraft.LatitudeDeg = airport.LatitudeDeg;
    aircraft.LongitudeDeg = airport.LongitudeDeg;
    aircraft.AltitudeFt = airport.ElevationFt + i * 40.0;
    aircraft.HeadingDeg = 90.0 * i;
    aircraft.SpeedKt = i * 60.0;
    aircraft.VerticalSpeedFps = i == 3 ? 20.0 : 0.0;
    state.Ai.Aircraft.push_back(aircraft);
  }
  MapTwice(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int argc = 1;
  static char name[] = "fgbridge_replies_fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* application = new QCoreApplication(argc, argv);
  (void)application;

  if (size == 0) return 0;
  const char selector = static_cast<char>(data[0]);
  const std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  switch (selector) {
    case 'A': {
      TFgWorldState state;
      if (ParseAiModels(reply, state.Ai, error)) {
        CheckModels(state.Ai);
        MapTwice(state);
      }
      break;
    }
    case 'P': {
      TFgValues values;
      if (ParsePropertyValues(reply, values, error)) {
        for (const auto& [path, value] : values) {
          if (const double* number = std::get_if<double>(&value)) Check(std::isfinite(*number));
        }
      }
      break;
    }
    case 'N':
      FuzzAirport(reply);
      break;
    case 'M': {
      const TFgMetarWeather weather = ParseMetar(reply);
      Check(!weather.WindFromDeg || (*weather.WindFromDeg >= 0 && *weather.WindFromDeg < 360));
      TFgWorldState state;
      state.Environment.MetarStation = "PHNL";
      state.Environment.Metar = std::string(reply);
      FgWeatherReply("PHNL", state);
      break;
    }
    default: {
      // One read whose every reply is this input.
      TFgReplyBodies bodies;
      for (auto& body : bodies)
        body = std::string(reply);
      TFgWorldState state;
      if (BuildWorldState(bodies, state, error)) {
        CheckModels(state.Ai);
        MapTwice(state);
        FgWeatherReply("PHNL", state);
      }
      break;
    }
  }
  return 0;
}
