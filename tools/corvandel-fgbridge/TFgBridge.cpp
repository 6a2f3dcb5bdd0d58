#include "corvandel-fgbridge/TFgBridge.h"

#include "corvandel-fgbridge/FgWeather.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"

namespace corvandel {

namespace {

constexpr auto kProblemRepeat = std::chrono::minutes(1);
// The own callsign is served as the airline text, which holds this much.
constexpr std::size_t kAirlineLength = 23;

std::string Counts(const TFgTrafficMapper& traffic) {
  std::size_t ground = 0;
  std::size_t airborne = 0;
  for (const TTrafficListing& listing : traffic.Ground())
    ground += listing.Entry.Id != 0 ? 1 : 0;
  for (const TTrafficListing& listing : traffic.Airborne())
    airborne += listing.Entry.Id != 0 ? 1 : 0;
  return "aircraft=" + std::to_string(traffic.Tracks().size()) + " ground=" + std::to_string(ground) +
         " airborne=" + std::to_string(airborne);
}

}  // namespace

TFgBridge::TFgBridge(TModuleEmulator& emulator, TSimEventLog& log, TFgCommands& commands)
    : Log(log), Commands(commands), Traffic(log), Module(emulator, *this, log) {
  PublishTraffic();
}

TFgBridge::~TFgBridge() = default;

// --- What the reader delivers ----------------------------------------------------------------

void TFgBridge::Take(TFgDelivery delivery, TClock::time_point now) {
  for (const TFgRemovalResult& removal : delivery.Removals)
    TakeRemoval(removal);
  for (const TFgTextResult& text : delivery.Texts) {
    if (!text.Shown) Log.Event("message-failed", "reason=" + TSimEventLog::Escape(text.Detail));
  }
  if (delivery.State) TakeState(std::move(*delivery.State), now);
  if (delivery.Failure) {
    LastFailure = *delivery.Failure;
    if (Phase == TPhase::Waiting && !WaitingLogged) {
      WaitingLogged = true;
      Log.Event("flightgear-waiting", "reason=" + TSimEventLog::Escape(LastFailure));
    } else if (Phase == TPhase::Up) {
      Problem(LastFailure, now);
    }
  }
  Tick(now);
}

void TFgBridge::TakeState(TFgWorldState state, TClock::time_point now) {
  // A read sent before the last one delivered is not news.
  if (Latest && state.ReadAt < Latest->ReadAt) return;
  // A read older than the staleness limit (FlightGear answered very late) does not bring it back.
  if (now - state.ReadAt >= kStaleAfter) {
    const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - state.ReadAt).count();
    Problem("a read " + std::to_string(age) + " ms old was dropped", now);
    return;
  }
  LastFresh = state.ReadAt;
  Log.SetClock(state.LocalSecondsOfDay);
  for (const std::string& problem : state.Ai.Problems)
    Problem(problem, now);
  for (const std::string& problem : state.Problems)
    Problem(problem, now);

  const TPhase before = Phase;
  Phase = TPhase::Up;
  Traffic.Update(state, now);
  PublishTraffic();
  PublishWorld(state);
  if (before != TPhase::Up) {
    Log.Event(before == TPhase::Waiting ? "flightgear-up" : "flightgear-back", Counts(Traffic));
  }
  PressPilotKeys(state.PilotKeys);
  Latest = std::move(state);
}

void TFgBridge::TakeRemoval(const TFgRemovalResult& result) {
  const auto found = PendingRemovals.find(result.FgId);
  if (found == PendingRemovals.end()) return;
  const TPendingRemoval pending = found->second;
  PendingRemovals.erase(found);
  const std::string fields = "id=" + std::to_string(pending.SlotId) +
                             " callsign=" + TSimEventLog::Escape(pending.Callsign) +
                             " state=" + std::to_string(pending.State) + " by=client fg-id=" +
                             std::to_string(result.FgId);
  if (result.Removed) {
    Log.Event("removed", fields + " text=" + TSimEventLog::Escape(result.Detail));
    return;
  }
  Log.Event("remove-failed", fields + " text=" + TSimEventLog::Escape(result.Detail));
  Traffic.Show(pending.SlotId);
  PublishTraffic();
}

void TFgBridge::Tick(TClock::time_point now) {
  for (auto it = PendingRemovals.begin(); it != PendingRemovals.end();) {
    if (now - it->second.Asked < kRemovalTimeout) {
      ++it;
      continue;
    }
    const TPendingRemoval pending = it->second;
    Log.Event("remove-failed", "id=" + std::to_string(pending.SlotId) +
                                   " callsign=" + TSimEventLog::Escape(pending.Callsign) +
                                   " state=" + std::to_string(pending.State) + " by=client fg-id=" +
                                   std::to_string(it->first) + " text=no confirmation from FlightGear");
    it = PendingRemovals.erase(it);
    Traffic.Show(pending.SlotId);
    PublishTraffic();
  }
  if (Phase == TPhase::Up && now - LastFresh >= kStaleAfter) LoseFlightGear();
}

void TFgBridge::LoseFlightGear() {
  Phase = TPhase::Lost;
  const std::string reason = LastFailure.empty() ? "no answer" : LastFailure;
  Log.Event("flightgear-lost", "reason=" + TSimEventLog::Escape(reason) + " (no fresh data for " +
                                   std::to_string(kStaleAfter.count()) + " s; traffic tables emptied)");
  Traffic.Forget();
  PublishTraffic();
  // Removals on their way still end in a line of their own, with FlightGear's confirmation or the
  // time-out (the aircraft it names are gone from the tables already). A restarted FlightGear counts
  // the keys from zero.
  KeyBaseline.reset();
  KeysMissingLogged = false;
  Latest.reset();
}

// --- Publishing ----------------------------------------------------------------------------------

void TFgBridge::PublishTraffic() {
  Module.PublishTraffic(Traffic.Ground(), Traffic.Airborne());
}

void TFgBridge::PublishWorld(const TFgWorldState& state) {
  TOwnAircraftData own;
  own.LatitudeDeg = state.Own.LatitudeDeg;
  own.LongitudeDeg = state.Own.LongitudeDeg;
  own.AltitudeFt = state.Own.AltitudeFt;
  own.OnGround = state.Own.OnGround;
  own.Airline = state.Own.Callsign.substr(0, kAirlineLength);
  own.FlightNumber.clear();
  own.Com1 = 0;
  if (state.Own.Com1MHz) own.Com1 = wire::EncodeCom1MHz(*state.Own.Com1MHz).value_or(0);
  Module.PublishOwnAircraft(own);
  Module.PublishTime(state.LocalSecondsOfDay);
}

void TFgBridge::PressPilotKeys(const TFgPilotKeys& keys) {
  if (!keys.Known) {
    KeyBaseline.reset();
    if (!KeysMissingLogged) {
      KeysMissingLogged = true;
      Log.Event("pilot-keys-missing",
                "text=FlightGear has no /corvandel/pilot-keys: start it with --config=flightgear-keys.xml "
                "for the pilot's answer keys");
    }
    return;
  }
  if (KeyBaseline) {
    // The same order as the console asks: "Say Again, please!" before "Roger!".
    if (keys.SayAgain > KeyBaseline->SayAgain) Module.PressKey(kSayAgainKey);
    if (keys.Roger > KeyBaseline->Roger) Module.PressKey(kRogerKey);
  }
  KeyBaseline = keys;
}

// --- Requests of the clients -------------------------------------------------------------------

void TFgBridge::RemoveRequested(std::int32_t id) {
  const TFgTrafficMapper::TTrack* track = Traffic.FindBySlotId(id);
  if (track == nullptr || (track->Hidden && PendingRemovals.count(track->FgId) == 0)) {
    // The console asks again every poll for aircraft at a closed runway: say it once.
    if (UnknownRemovals.insert(id).second) Log.Event("remove-unknown", "id=" + std::to_string(id) + " by=client");
    return;
  }
  if (track->Hidden) return;  // on its way already
  PendingRemovals[track->FgId] = TPendingRemoval{id, track->Callsign, track->State, TClock::now()};
  Log.Event("remove-requested", "id=" + std::to_string(id) + " callsign=" + TSimEventLog::Escape(track->Callsign) +
                                    " fg-id=" + std::to_string(track->FgId));
  Commands.RemoveAiObject(track->FgId, track->NodeIndex);
  Traffic.Hide(id);
  PublishTraffic();
}

void TFgBridge::TextShown(std::string_view text, std::int16_t /*control*/) {
  // The module side logged the text; FlightGear shows it at the top of its screen.
  Commands.ShowAtcText(std::string(text));
}

std::optional<wire::TWeatherReply> TFgBridge::WeatherRequested(std::string_view station) {
  // A client writes back the block it read as its next request: after a reply that named no station
  // (FlightGear not up yet, or gone) it asks for none, and would never get the weather again. An
  // empty request repeats the last station asked for.
  if (!station.empty()) {
    LastWeatherStation = std::string(station);
  } else {
    station = LastWeatherStation;
  }
  if (Phase != TPhase::Up || !Latest) return std::nullopt;
  const std::string code(station);
  if (!code.empty() && (!Latest->Airports || Latest->Airports->count(code) == 0) &&
      AirportsAsked.insert(code).second) {
    Commands.LookUpAirport(code);
  }
  return FgWeatherReply(station, *Latest);
}

void TFgBridge::NoteClientCount(std::size_t count) {
  if (count == Clients) return;
  Log.Event(count > Clients ? "client-connected" : "client-disconnected", "clients=" + std::to_string(count));
  Clients = count;
}

void TFgBridge::Problem(const std::string& text, TClock::time_point now) {
  // Problems of one kind differ in their numbers only (node, id, value): one line a minute for each kind.
  std::string kind;
  for (const char c : text) {
    const bool numeric = (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!numeric) {
      kind += c;
    } else if (kind.empty() || kind.back() != '#') {
      kind += '#';
    }
  }
  const auto logged = ProblemsLogged.find(kind);
  if (logged != ProblemsLogged.end() && now - logged->second < kProblemRepeat) return;
  ProblemsLogged[kind] = now;
  // Old entries go, so that the memory stays bounded whatever FlightGear sends.
  if (ProblemsLogged.size() > 256) {
    for (auto it = ProblemsLogged.begin(); it != ProblemsLogged.end();)
      it = now - it->second >= kProblemRepeat ? ProblemsLogged.erase(it) : std::next(it);
    if (ProblemsLogged.size() > 256) ProblemsLogged.clear();
  }
  Log.Event("flightgear-problem", "text=" + TSimEventLog::Escape(text));
}

}  // namespace corvandel
