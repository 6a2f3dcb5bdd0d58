/*
 * Simulates the AI traffic around one busy airport. Departures leave its stands, taxi, take off
 * and fly to another airport; arrivals descend, join a final, land and taxi to a stand;
 * overflights cross the picture at a cruise level. Each Step advances every aircraft through its
 * state machine, removes those marked Leaving and, with AutoSpawn, spawns new ones so the fleet
 * stays near TargetCount. Every aircraft also holds a slot in a ground table or an airborne table
 * of kTableLength; SetState moves it between them, and spawning or landing waits while the needed
 * table is full. Ground positions use a frame along the first runway, and the wind given to
 * SetWind picks the runways in use; ChangeCount rises with every step, spawn, removal and runway
 * change.
 */
#include "corvandel-sim/TTrafficModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>


namespace corvandel {

using namespace simgeo;
using namespace trafficstate;

namespace {

// Where traffic enters and leaves the picture.
constexpr double kEntryRadiusNm = 60.0;
// Larger than kEntryRadiusNm, so an aircraft spawned on the entry circle does not already fail the
// leave check.
constexpr double kLeaveRadiusNm = 80.0;
// Departures and overflights are marked Leaving once they are within this distance of their goal.
constexpr double kGoalReachedNm = 3.0;

// The apron and its taxiway, across the first runway's axis (to its right).
constexpr double kApronAcrossNm = 0.30;
// The taxiway lies between the runway axis (across 0) and the apron (across 0.30), and taxi routes
// run along it parallel to the first runway.
constexpr double kTaxiwayAcrossNm = 0.15;
// The holding point is this far from the threshold's across offset, on the taxiway side.
constexpr double kHoldShortNm = 0.05;
// The last taxi point lies this far past the threshold along the runway, so the departure ends up
// lined up on it.
constexpr double kLineUpIntoRunwayNm = 0.02;
// Gates spread over ±70% of the first runway's half length, around its middle.
constexpr double kGateSpreadOfHalfLength = 0.7;

// Ground movement.
constexpr double kTaxiSpeedKt = 15.0;
constexpr double kPushbackSpeedKt = 3.0;
// Turning from across the axis to along it (90°) takes about 11 calls at 8° each.
constexpr double kPushbackTurnDegPerSecond = 8.0;
constexpr double kRotateSpeedKt = 150.0;
// The roll ends at rotate speed or after 80% of the runway, whichever comes first.
constexpr double kRotateAtRunwayShare = 0.8;
constexpr double kTakeOffAccelerationKtPerSecond = 3.5;
constexpr double kLandingDecelerationKtPerSecond = 5.0;
constexpr double kVacateSpeedKt = 20.0;
constexpr double kLineUpSeconds = 10.0;
// A departure may line up and roll while the next arrival is farther out than this.
constexpr double kRunwayClearNm = 2.0;

// Flying.
constexpr double kTurnDegPerSecond = 3.0;
constexpr double kFinalTurnDegPerSecond = 5.0;
// Below this height a departure keeps the runway heading; above it, it turns toward its goal.
constexpr double kInitialClimbStraightFt = 1500.0;
constexpr double kClimbFpm = 2200.0;
constexpr double kDescentFpm = 1800.0;
constexpr double kMaxDescentFpm = 3000.0;
constexpr double kAccelerationKtPerSecond = 2.0;
constexpr double kPatternAltitudeFt = 3000.0;
// Cruise levels are drawn between kLowestLevelFt and kHighestLevelFt; arrivals and departures are
// held to at most kHighestArrivalFt.
constexpr double kLowestLevelFt = 3000.0;
constexpr double kHighestArrivalFt = 24000.0;
constexpr double kHighestLevelFt = 38000.0;
// Arrival profile: pattern altitude plus 300 ft per nm of route left. For example, 40 nm out gives
// 3000 + 12000 = 15000 ft.
constexpr double kDescentFtPerNm = 300.0;
// 318 ft per nm is about a 3° path (6076 ft × tan 3°). On final the altitude is capped at the
// distance times this value.
constexpr double kGlideFtPerNm = 318.0;
// The final fix lies this far out from the threshold on the extended centerline.
constexpr double kFinalFixNm = 10.0;
constexpr double kFinalSpacingNm = 3.0;  // between two arrivals on the same final
// Downwind and base points lie this far to the side of the extended centerline.
constexpr double kDownwindOffsetNm = 6.0;
constexpr double kWaypointReachedNm = 1.2;
constexpr double kTouchdownNm = 0.08;
// An arrival with less route than this left switches from descent to initial approach.
constexpr double kApproachSectorNm = 20.0;
// A go-around flies straight ahead this long before it is routed to the final again.
constexpr double kGoAroundSeconds = 60.0;

// Tables: spawning leaves this much room for aircraft moving between them.
constexpr int kSpawnHeadroom = 4;
// FillUp is called with this cap on every step, so at most four aircraft appear per step.
constexpr int kSpawnsPerStep = 4;
// Stands are refilled one departure at a time (a closed runway empties them faster than that).
constexpr double kDepartureSpawnSeconds = 10.0;

// The traffic mix. Arrivals come every kArrivalSpacing / target seconds (150 s for 150 aircraft,
// about 24 an hour), and departures leave at about the same rate: the stands hold about
// kGroundShare of the aircraft, departures wait there kDepartureStandSeconds on average, landed
// arrivals kArrivalStandSeconds, and overflights make up the rest.
constexpr double kArrivalSpacing = 22500.0;
// These bound ArrivalIntervalSeconds: 22500 / 300 = 75 s is raised to 90 s, and 22500 / 20 = 1125
// s is cut to 600 s.
constexpr double kMinArrivalIntervalSeconds = 90.0;
constexpr double kMaxArrivalIntervalSeconds = 600.0;
constexpr double kGroundShare = 0.42;
constexpr double kAirborneShare = 0.48;  // overflights fill the airborne table up to this share
// Mean stand times. Scheduled waits draw 0.5–1.5 of these, and the starting population draws 0–2
// of them.
constexpr double kDepartureStandSeconds = 5600.0;
constexpr double kArrivalStandSeconds = 3400.0;
constexpr double kParkedArrivalShare = 0.35;  // of the stands at the start

// COM1 of the AI traffic, four BCD digits, by the unit it talks to.
constexpr std::uint16_t kDeliveryCom = 0x2185;  // 121.85
constexpr std::uint16_t kGroundCom = 0x2175;    // 121.75
constexpr std::uint16_t kTowerCom = 0x1830;     // 118.30
constexpr std::uint16_t kApproachCom = 0x1947;  // 119.47
constexpr std::uint16_t kCenterCom = 0x2910;    // 129.10

// An airline prefix for NewAtcId, with its chance of being drawn relative to the sum of all
// weights.
struct TAirline {
  const char* Prefix;
  int Weight;
};
// The weights sum to 65, so DLH is drawn 10 times in 65.
constexpr TAirline kAirlines[] = {
    {"DLH", 10}, {"EWG", 6}, {"BER", 4}, {"CFG", 3}, {"TUI", 3}, {"AFR", 3}, {"BAW", 3}, {"KLM", 3},
    {"AUA", 3},  {"SWR", 3}, {"RYR", 4}, {"EZY", 3}, {"SAS", 2}, {"THY", 2}, {"CSA", 2}, {"LOT", 2},
    {"IBE", 1},  {"WZZ", 2}, {"UAE", 1}, {"QTR", 1}, {"BCS", 1}, {"DHK", 1}, {"BEL", 1}, {"AEE", 1},
};

// Zero counts as positive, so a point exactly on an axis still gets a side.
double Sign(double value) {
  return value < 0.0 ? -1.0 : 1.0;
}

// Distance still to fly, from the current position through every remaining route point in order.
// It is 0 for an empty route.
double RouteDistanceNm(const TSimAircraft& aircraft) {
  double total = 0.0;
  TPosition from = aircraft.Position;
  for (const TPosition& point : aircraft.Route) {
    total += DistanceNm(from, point);
    from = point;
  }
  return total;
}

}  // namespace

// Builds runway geometry from the busy airport, skipping runways numbered 0 and taking 6000 ft
// where the length is missing. The first runway sets the ground frame: its middle is the origin
// and its direction the axis. Ids start at a random value between -1001 and -9999 and only go
// down, so every id is negative and 0 can mark an empty table slot. Other airports exclude the
// busy one, those with an empty ICAO and those within 5 nm; ByBearing sorts their indices by
// bearing from the busy airport.
TTrafficModel::TTrafficModel(const TSimWorld& world, const TSimAirport& busy, std::uint64_t seed)
    : World(world), Busy(busy), Random(seed) {
  for (const TSimRunway& runway : Busy.Runways) {
    if (runway.Number == 0) continue;
    TRunwayGeometry geometry;
    geometry.Threshold = runway.Threshold;
    geometry.DirectionDeg = NormalizeDeg(runway.DirectionDeg);
    geometry.LengthNm = (runway.LengthFt > 0 ? runway.LengthFt : 6000) / kFeetPerNm;
    geometry.Number = runway.Number;
    geometry.DesignatorCode = runway.DesignatorCode;
    Runways.push_back(geometry);
  }
  if (Runways.empty()) {
    // No runway the tables could name: the traffic still needs somewhere to take off and land.
    TRunwayGeometry madeUp;
    madeUp.DirectionDeg = 270.0;
    madeUp.LengthNm = 6000.0 / kFeetPerNm;
    // The threshold is half a length east of the airport and the runway faces 270°, so the
    // runway's middle is the airport position.
    madeUp.Threshold = Move(Busy.Position, 90.0, madeUp.LengthNm / 2.0);
    Runways.push_back(madeUp);
  }
  const TRunwayGeometry& first = Runways.front();
  FrameAxisDeg = first.DirectionDeg;
  // At least 0.3 nm, so gates still spread out on a very short runway.
  FrameHalfLengthNm = std::max(first.LengthNm / 2.0, 0.3);
  FrameOrigin = Move(first.Threshold, first.DirectionDeg, first.LengthNm / 2.0);
  NextId = -(1000 + Random.Uniform(1, 8999));
  // Until a wind arrives, the runways in use are those within 20° of the first runway's direction.
  ChooseActiveRunways(first.DirectionDeg);

  for (const TSimAirport& airport : World.Airports) {
    const bool other = airport.ICAO != Busy.ICAO && !airport.ICAO.empty();
    if (other && DistanceNm(Busy.Position, airport.Position) > 5.0)
      OtherAirports.push_back({&airport, BearingDeg(Busy.Position, airport.Position)});
  }
  ByBearing.resize(OtherAirports.size());
  for (std::size_t i = 0; i < ByBearing.size(); ++i)
    ByBearing[i] = i;
  // Stable, so airports at equal bearing keep their order from World.Airports.
  std::stable_sort(ByBearing.begin(), ByBearing.end(), [this](std::size_t a, std::size_t b) {
    return OtherAirports[a].BearingDeg < OtherAirports[b].BearingDeg;
  });
}

// --- Runways -----------------------------------------------------------------------------------

void TTrafficModel::SetWind(double directionDeg, double /*speedKt*/) {
  // Only the wind direction chooses runways; the speed is ignored. When the set in use comes out
  // unchanged, nothing else happens and ChangeCount stays as it was.
  const std::vector<int> before = ActiveRunways;
  ChooseActiveRunways(directionDeg);
  if (ActiveRunways == before) return;
  // Flights that have not yet committed to their runway move to one in use.
  for (TSimAircraft& aircraft : Fleet) {
    // Aircraft with Runway below 0 are skipped, as are flights already assigned a runway in use.
    if (aircraft.Runway < 0 ||
        std::find(ActiveRunways.begin(), ActiveRunways.end(), aircraft.Runway) != ActiveRunways.end()) {
      continue;
    }
    // Only departures still before taxi-out and arrivals in descent or initial approach move.
    // Anyone taxiing, lined up, on final or rolling keeps the old runway.
    const bool departing = aircraft.Kind == TSimFlightKind::Departure && BeforeTaxiOut(aircraft.State);
    const bool arriving = aircraft.Kind == TSimFlightKind::Arrival &&
                          (aircraft.State == kDescent || aircraft.State == kInitialApproach);
    if (!departing && !arriving) continue;
    // Runways are handed out round robin over the new set, and a moved arrival also gets a fresh
    // route to the new final.
    aircraft.Runway = PickActiveRunway();
    aircraft.RunwayNumber = Runways[aircraft.Runway].Number;
    aircraft.RunwayDesignator = Runways[aircraft.Runway].DesignatorCode;
    if (arriving) RouteToFinal(aircraft);
  }
  ++ChangeCount;
}

// Picks the runway whose direction is nearest the wind direction, so traffic lands and takes off
// into the wind; ties keep the lower index. Every runway within 20° of that one is also in use, so
// parallel runways share the load. Example: wind 250 with runways 260 and 080 picks 260, which is
// 10° off against 170°. The chosen runway is always in the set, so the set is never empty.
void TTrafficModel::ChooseActiveRunways(double windDirectionDeg) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < Runways.size(); ++i) {
    if (std::abs(TurnDeg(Runways[i].DirectionDeg, windDirectionDeg)) <
        std::abs(TurnDeg(Runways[best].DirectionDeg, windDirectionDeg))) {
      best = i;
    }
  }
  ActiveRunways.clear();
  for (std::size_t i = 0; i < Runways.size(); ++i) {
    if (std::abs(TurnDeg(Runways[i].DirectionDeg, Runways[best].DirectionDeg)) <= 20.0) {
      ActiveRunways.push_back(static_cast<int>(i));
    }
  }
  // Restarts PickActiveRunway's round robin at the first runway of the new set.
  NextActive = 0;
}

// Runway names in the order of ActiveRunways, separated by a comma with no space.
std::string TTrafficModel::ActiveRunwaysText() const {
  std::string text;
  for (int index : ActiveRunways) {
    if (!text.empty()) text += ',';
    text += FormatRunway(Runways[static_cast<std::size_t>(index)].Number,
                                      Runways[static_cast<std::size_t>(index)].DesignatorCode);
  }
  return text;
}

// Hands out the runways in use in turn. The counter only grows, and the modulo wraps it onto the
// set.
int TTrafficModel::PickActiveRunway() {
  const int runway = ActiveRunways[NextActive % ActiveRunways.size()];
  ++NextActive;
  return runway;
}

// An aircraft with no runway (Runway -1, such as a parked arrival) gets the first runway's
// geometry, so callers always receive an element of Runways.
const TTrafficModel::TRunwayGeometry& TTrafficModel::RunwayOf(const TSimAircraft& aircraft) const {
  return Runways[static_cast<std::size_t>(std::max(aircraft.Runway, 0))];
}

// Moves along the first runway's axis from its middle, then across to the right (axis + 90°).
// Positive across is the apron side.
TPosition TTrafficModel::FramePoint(double alongNm, double acrossNm) const {
  return Move(Move(FrameOrigin, FrameAxisDeg, alongNm), FrameAxisDeg + 90.0, acrossNm);
}

// Inverse of FramePoint: gives the along and across offsets of a point from the frame origin.
void TTrafficModel::FrameOffset(const TPosition& point, double& alongNm, double& acrossNm) const {
  AxisOffsetNm(FrameOrigin, FrameAxisDeg, point, alongNm, acrossNm);
}

// --- Population --------------------------------------------------------------------------------

void TTrafficModel::SetTargetCount(int count) {
  // Clamped to 0..kMaxTargetCount. Aircraft above a lowered target are not removed here; they are
  // just no longer replaced.
  TargetCount = std::clamp(count, 0, kMaxTargetCount);
}

// Example: a target of 150 gives 22500 / 150 = 150 s, and a target of 0 or less gives the longest
// interval, 600 s.
double TTrafficModel::ArrivalIntervalSeconds() const {
  if (TargetCount <= 0) return kMaxArrivalIntervalSeconds;
  return std::clamp(kArrivalSpacing / TargetCount, kMinArrivalIntervalSeconds, kMaxArrivalIntervalSeconds);
}

// Takes the ground share of the target (0.42 × 150 = 63), raised when the airborne table cannot
// hold the rest: at least the target minus (kTableLength − 4) aircraft must stand. Either way the
// result is at most kTableLength − 4.
int TTrafficModel::GroundTarget() const {
  // A large target needs more of the stands, as the airborne table holds no more than 96.
  const double share =
      std::max(kGroundShare * TargetCount, TargetCount - (kTableLength - kSpawnHeadroom) + 0.0);
  return std::min(static_cast<int>(std::lround(share)), kTableLength - kSpawnHeadroom);
}

// Builds the starting picture at once, then runs one Step per warm-up second, so taxiing, climbing
// and approaching traffic exists before the first look.
void TTrafficModel::Populate(int warmUpSeconds) {
  // Stands: some arrivals that landed earlier, departures in the rest; then the overflights already
  // on their way through the picture.
  const int ground = GroundTarget();
  // Example: a ground target of 63 gives 22 parked arrivals, and departures then fill the stands
  // up to 63.
  const int parkedArrivals = static_cast<int>(std::lround(kParkedArrivalShare * ground));
  for (int i = 0; i < parkedArrivals && static_cast<int>(Fleet.size()) < TargetCount; ++i)
    Spawn(TSimFlightKind::Arrival, TStart::Populating);
  while (static_cast<int>(Fleet.size()) < TargetCount && CountInTable(true) < ground) {
    // Spawn returns 0 when the ground table is full; the loop stops rather than spinning.
    if (Spawn(TSimFlightKind::Departure, TStart::Populating) == 0) break;
  }
  // With a target of 150, overflights fill the airborne table up to 72.
  const int airborne = static_cast<int>(std::lround(kAirborneShare * TargetCount));
  while (static_cast<int>(Fleet.size()) < TargetCount && CountInTable(false) < airborne) {
    if (Spawn(TSimFlightKind::Overflight, TStart::Populating) == 0) break;
  }
  // The first arrival falls due on the first step, so arrivals start during the warm-up when
  // AutoSpawn is set.
  NextArrivalSeconds = 0.0;
  for (int second = 0; second < warmUpSeconds; ++second)
    Step();
}

// One step of spawning, at most atMost aircraft. An arrival comes when its timer runs out, a
// departure every 10 s while the stands are below GroundTarget, and then overflights into whatever
// room is left. The room check keeps kSpawnHeadroom slots free and stops at TargetCount.
void TTrafficModel::FillUp(int atMost) {
  int spawned = 0;
  const auto room = [&](bool ground) {
    return spawned < atMost && static_cast<int>(Fleet.size()) < TargetCount &&
           CountInTable(ground) < kTableLength - kSpawnHeadroom;
  };
  NextArrivalSeconds -= kStepSeconds;
  if (NextArrivalSeconds <= 0.0 && room(false)) {
    if (Spawn(TSimFlightKind::Arrival, TStart::Scheduled) != 0) ++spawned;
    // The next arrival comes after 0.7–1.3 of the interval, e.g. 105–195 s for a target of 150.
    // The timer is reset even when the spawn failed.
    NextArrivalSeconds = ArrivalIntervalSeconds() * Random.Real(0.7, 1.3);
  }
  NextDepartureSeconds -= kStepSeconds;
  if (NextDepartureSeconds <= 0.0 && room(true) && CountInTable(true) < GroundTarget()) {
    if (Spawn(TSimFlightKind::Departure, TStart::Scheduled) != 0) ++spawned;
    NextDepartureSeconds = kDepartureSpawnSeconds;
  }
  // Overflights take up all the remaining room, so the fleet stays at its target while arrivals
  // and departures come and go.
  while (room(false)) {
    if (Spawn(TSimFlightKind::Overflight, TStart::Scheduled) == 0) break;
    ++spawned;
  }
}

// Spawns one aircraft of this kind at once; a departure gets a stand time of only 10–60 s. Returns
// 0 when its table is full.
std::int32_t TTrafficModel::Spawn(TSimFlightKind kind) {
  return Spawn(kind, TStart::Now);
}

// First checks for a slot in the table the new aircraft will sit in: the ground table for
// departures and parked arrivals. It then fills the aircraft in by kind, sets its frequency and
// slot, and appends it to Fleet. Returns the new id, or 0 when that table is full.
std::int32_t TTrafficModel::Spawn(TSimFlightKind kind, TStart start) {
  const bool parkedArrival = kind == TSimFlightKind::Arrival && start == TStart::Populating;
  const bool ground = kind == TSimFlightKind::Departure || parkedArrival;
  if (!HasFreeSlot(ground)) return 0;
  TSimAircraft aircraft = NewAircraft(kind);
  switch (kind) {
    case TSimFlightKind::Departure:
      SpawnDeparture(aircraft, start);
      break;
    case TSimFlightKind::Arrival:
      SpawnArrival(aircraft, start);
      break;
    case TSimFlightKind::Overflight:
      SpawnOverflight(aircraft, start);
      break;
  }
  aircraft.Com1 = Frequency(aircraft);
  // The slot is taken before the move, so the slot number is stored in the aircraft kept in Fleet.
  PlaceInTable(aircraft);
  Fleet.push_back(std::move(aircraft));
  ++ChangeCount;
  return Fleet.back().Id;
}

TSimAircraft TTrafficModel::NewAircraft(TSimFlightKind kind) {
  TSimAircraft aircraft;
  aircraft.Id = NextId;
  // Ids step down by 1–7, so they stay unique and negative.
  NextId -= Random.Uniform(1, 7);
  aircraft.Kind = kind;
  return aircraft;
}

// A stand on the apron, 0.30–0.35 nm right of the first runway and within ±70% of its half length
// from the middle.
TPosition TTrafficModel::NewGate() {
  return FramePoint(Random.Real(-kGateSpreadOfHalfLength, kGateSpreadOfHalfLength) * FrameHalfLengthNm,
                    kApronAcrossNm + Random.Real(0.0, 0.05));
}

// Picks any other airport at random or, with byBearing, one of the three whose bearing is nearest
// nearBearingDeg. Returns nullptr when there is no other airport, and callers then fall back to
// the busy airport.
const TSimAirport* TTrafficModel::PickOtherAirport(double nearBearingDeg, bool byBearing) {
  if (OtherAirports.empty()) return nullptr;
  const auto pick = [this](std::size_t choices) {
    return static_cast<std::size_t>(Random.Uniform(0, static_cast<int>(choices) - 1));
  };
  if (!byBearing) return OtherAirports[pick(OtherAirports.size())].Airport;
  const std::vector<std::size_t> closest = ClosestToBearing(nearBearingDeg, 3);
  return OtherAirports[closest[pick(closest.size())]].Airport;
}

// Returns up to count indices into OtherAirports, the nearest bearing first, with ties broken by
// the lower index.
std::vector<std::size_t> TTrafficModel::ClosestToBearing(double bearingDeg, std::size_t count) const {
  // The closest lie next to the bearing, on one side or the other, among the airports sorted by
  // bearing: one more than asked for on each side (and every airport at the very bearing of the last
  // one taken) holds them, whatever the rounding of the angles.
  const std::size_t total = ByBearing.size();
  const std::size_t window = count + 1;
  std::vector<std::size_t> candidates;
  // With few airports (8 or fewer when count is 3), every airport is a candidate.
  if (total <= 2 * window) {
    candidates = ByBearing;
  } else {
    const auto bearingAt = [&](std::size_t position) {
      return OtherAirports[ByBearing[position % total]].BearingDeg;
    };
    // Finds the first airport at or after the bearing in sorted order. at may equal total, and the
    // modulo in bearingAt wraps it to the start.
    const auto first = std::lower_bound(
        ByBearing.begin(), ByBearing.end(), NormalizeDeg(bearingDeg),
        [this](std::size_t index, double bearing) { return OtherAirports[index].BearingDeg < bearing; });
    const std::size_t at = static_cast<std::size_t>(first - ByBearing.begin());
    std::size_t after = window;
    // Widens the forward window over airports sharing the bearing of the last one taken, leaving
    // at least a window's worth for the other side.
    while (after < total - window && bearingAt(at + after) == bearingAt(at + after - 1))
      ++after;
    std::size_t before = window;
    // Widens backwards from the entry before at in the same way. after + before never exceeds
    // total, so no airport is taken twice.
    while (before < total - after && bearingAt(at + total - before - 1) == bearingAt(at + total - before))
      ++before;
    for (std::size_t i = 0; i < after; ++i)
      candidates.push_back(ByBearing[(at + i) % total]);
    for (std::size_t i = 1; i <= before; ++i)
      candidates.push_back(ByBearing[(at + total - i) % total]);
  }
  const auto off = [&](std::size_t index) {
    return std::abs(TurnDeg(bearingDeg, OtherAirports[index].BearingDeg));
  };
  const auto closer = [&](std::size_t a, std::size_t b) {
    const double offA = off(a);
    const double offB = off(b);
    // Equal angles fall back to index order, so the result does not depend on the candidates'
    // order.
    return offA != offB ? offA < offB : a < b;
  };
  // Fewer candidates than asked for give a shorter list.
  const std::size_t kept = std::min(count, candidates.size());
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept),
                    candidates.end(), closer);
  candidates.resize(kept);
  return candidates;
}

// Draws a call sign that no aircraft in Fleet has, compared case-insensitively. After 50 draws the
// last one is kept.
std::string TTrafficModel::NewAtcId(bool generalAviation) {
  std::string id;
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (generalAviation) {
      // A German registration without its dash: D-EABC.
      static constexpr char kClasses[] = {'E', 'E', 'E', 'K', 'M', 'I', 'G'};
      id.assign(1, 'D');
      id += kClasses[Random.Uniform(0, static_cast<int>(sizeof kClasses) - 1)];
      for (int i = 0; i < 3; ++i)
        id += static_cast<char>('A' + Random.Uniform(0, 25));
    } else {
      int total = 0;
      for (const TAirline& airline : kAirlines)
        total += airline.Weight;
      // Weighted draw: weights are subtracted until pick falls inside one. For example, pick 12
      // passes DLH (10) and lands in EWG, since 2 < 6.
      int pick = Random.Uniform(0, total - 1);
      const char* prefix = kAirlines[0].Prefix;
      for (const TAirline& airline : kAirlines) {
        if (pick < airline.Weight) {
          prefix = airline.Prefix;
          break;
        }
        pick -= airline.Weight;
      }
      id = prefix;
      // 30% of call signs use a number 1–99 and one or two letters; the rest use a number 1–9999.
      if (Random.Chance(0.3)) {
        // Alphanumeric flight identification: DLH4TK.
        id += std::to_string(Random.Uniform(1, 99));
        const int letters = Random.Uniform(1, 2);
        for (int i = 0; i < letters; ++i)
          id += static_cast<char>('A' + Random.Uniform(0, 25));
      } else {
        id += std::to_string(Random.Uniform(1, 9999));
      }
    }
    if (FindByAtcId(id) == nullptr) break;
  }
  return id;
}

// Draws a level by the semicircle rule between lowFt and highFt, held to 3000–38000 ft. Headings
// 0–179° get odd thousands and the others even thousands. Example: heading 90 with 9000–14000 ft
// gives 9000, 11000 or 13000, while heading 270 gives 10000, 12000 or 14000.
double TTrafficModel::CruiseLevel(double headingDeg, double lowFt, double highFt) {
  // Odd thousands eastbound, even thousands westbound.
  const int parity = NormalizeDeg(headingDeg) < 180.0 ? 1 : 0;
  int low = static_cast<int>(std::ceil(std::max(lowFt, kLowestLevelFt) / 1000.0));
  int high = static_cast<int>(std::floor(std::min(highFt, kHighestLevelFt) / 1000.0));
  // A range narrower than one level is widened to the low level.
  if (high < low) high = low;
  std::vector<int> levels;
  for (int level = low; level <= high; ++level) {
    if (level % 2 == parity) levels.push_back(level);
  }
  // With no level of the right parity in range, the nearest one at or above the low end is taken.
  if (levels.empty()) levels.push_back(low % 2 == parity ? low : low + 1);
  return 1000.0 * levels[static_cast<std::size_t>(Random.Uniform(0, static_cast<int>(levels.size()) - 1))];
}

// A departure parked at a new stand, bound for a random other airport, or for a point 90 nm out
// when there is none. The ceiling grows by 200 ft per nm of distance, held to 3000–24000 ft, and
// the level is drawn from its upper 40%. For example, a 50 nm trip gives a 10000 ft ceiling and a
// level of 6000–10000 ft.
void TTrafficModel::SpawnDeparture(TSimAircraft& aircraft, TStart start) {
  const TSimAirport* destination = PickOtherAirport(0.0, false);
  aircraft.Departure = Busy.ICAO;
  aircraft.Destination = destination != nullptr ? destination->ICAO : Busy.ICAO;
  aircraft.Goal = destination != nullptr ? destination->Position
                                         : Move(Busy.Position, Random.Real(0, 360), kLeaveRadiusNm + 10);
  const double distance = DistanceNm(Busy.Position, aircraft.Goal);
  // Trips under 40 nm are flown by general aviation half the time.
  aircraft.AtcId = NewAtcId(distance < 40.0 && Random.Chance(0.5));
  const double ceiling = std::clamp(distance * 200.0, kLowestLevelFt, kHighestArrivalFt);
  aircraft.CruiseAltitudeFt = CruiseLevel(BearingDeg(Busy.Position, aircraft.Goal), ceiling * 0.6, ceiling);
  aircraft.Runway = PickActiveRunway();
  aircraft.RunwayNumber = Runways[aircraft.Runway].Number;
  aircraft.RunwayDesignator = Runways[aircraft.Runway].DesignatorCode;
  aircraft.Gate = NewGate();
  aircraft.Position = aircraft.Gate;
  // The nose faces away from the runway, so the pushback moves backwards toward the taxiway.
  aircraft.HeadingDeg = NormalizeDeg(FrameAxisDeg + 90.0);
  aircraft.State = kParked;
  // A scheduled departure has just been parked; one at the start may have stood there a while.
  aircraft.WaitSeconds = start == TStart::Now         ? Random.Uniform(10, 60)
                         : start == TStart::Scheduled ? Random.Real(0.5, 1.5) * kDepartureStandSeconds
                                                      : Random.Real(0.0, 2.0) * kDepartureStandSeconds;
}

// An arrival from a random other airport. When populating, it is one already parked at its stand.
// Otherwise it appears 12–60 nm out (1 nm short of a nearer origin), within ±10° of the origin's
// bearing, and takes the next runway in use and a route to its final.
void TTrafficModel::SpawnArrival(TSimAircraft& aircraft, TStart start) {
  const TSimAirport* origin = PickOtherAirport(0.0, false);
  const double bearing =
      origin != nullptr ? BearingDeg(Busy.Position, origin->Position) : Random.Real(0.0, 360.0);
  const double originDistance =
      origin != nullptr ? DistanceNm(Busy.Position, origin->Position) : kEntryRadiusNm;
  aircraft.Departure = origin != nullptr ? origin->ICAO : Busy.ICAO;
  aircraft.Destination = Busy.ICAO;
  aircraft.AtcId = NewAtcId(originDistance < 40.0 && Random.Chance(0.5));
  aircraft.Gate = NewGate();
  if (start == TStart::Populating) {
    // Landed earlier and waiting at its stand.
    aircraft.Position = aircraft.Gate;
    aircraft.Goal = aircraft.Gate;
    aircraft.HeadingDeg = NormalizeDeg(FrameAxisDeg + 90.0);
    aircraft.State = kParked;
    aircraft.WaitSeconds = Random.Real(0.0, 2.0) * kArrivalStandSeconds;
    return;
  }
  const double entry = std::clamp(originDistance - 1.0, 12.0, kEntryRadiusNm);
  aircraft.Position = Move(Busy.Position, bearing + Random.Real(-10.0, 10.0), entry);
  aircraft.Runway = PickActiveRunway();
  aircraft.RunwayNumber = Runways[aircraft.Runway].Number;
  aircraft.RunwayDesignator = Runways[aircraft.Runway].DesignatorCode;
  aircraft.Goal = aircraft.Gate;
  RouteToFinal(aircraft);
  // Starts on the descent profile, rounded to a thousand feet: 40 nm of route gives 15000 ft,
  // capped at 24000 ft.
  const double profile = kPatternAltitudeFt + RouteDistanceNm(aircraft) * kDescentFtPerNm;
  aircraft.AltitudeFt = 1000.0 * std::round(std::clamp(profile, kLowestLevelFt, kHighestArrivalFt) / 1000.0);
  // The cruise level equals the starting level, so arrivals never climb.
  aircraft.CruiseAltitudeFt = aircraft.AltitudeFt;
  aircraft.HeadingDeg = BearingDeg(aircraft.Position, aircraft.Route.front());
  aircraft.SpeedKt = aircraft.AltitudeFt > 10000.0 ? 280.0 : 250.0;
  // Arrivals with more than 20 nm of route start in descent; the others start in initial approach.
  aircraft.State = RouteDistanceNm(aircraft) > kApproachSectorNm ? kDescent : kInitialApproach;
}

// An overflight across the 60 nm circle: it enters at a random bearing, leaves roughly opposite
// (±35°) and flies straight between the two points. 20% are low and slow (3000–9000 ft, 110–150
// kt, mostly general aviation), 30% fly at 10000–24000 ft and 50% above 25000 ft. Its named origin
// and destination are airports near the entry and exit bearings.
void TTrafficModel::SpawnOverflight(TSimAircraft& aircraft, TStart start) {
  const double inbound = Random.Real(0.0, 360.0);
  const double outbound = inbound + 180.0 + Random.Real(-35.0, 35.0);
  const TPosition entry = Move(Busy.Position, inbound, kEntryRadiusNm);
  aircraft.Goal = Move(Busy.Position, outbound, kEntryRadiusNm);
  aircraft.HeadingDeg = BearingDeg(entry, aircraft.Goal);
  // At the start some are already on their way across.
  const double progress = start == TStart::Populating ? Random.Real(0.0, 0.9) : 0.0;
  // The aircraft is moved along its line by the drawn share, so it starts at most 90% of the way
  // across.
  aircraft.Position = Move(entry, aircraft.HeadingDeg, progress * DistanceNm(entry, aircraft.Goal));
  const double band = Random.Real(0.0, 1.0);
  bool generalAviation = false;
  if (band < 0.2) {
    aircraft.CruiseAltitudeFt = CruiseLevel(aircraft.HeadingDeg, 3000.0, 9000.0);
    aircraft.SpeedKt = Random.Uniform(110, 150);
    generalAviation = Random.Chance(0.7);
  } else if (band < 0.5) {
    aircraft.CruiseAltitudeFt = CruiseLevel(aircraft.HeadingDeg, 10000.0, 24000.0);
    aircraft.SpeedKt = Random.Uniform(280, 340);
  } else {
    aircraft.CruiseAltitudeFt = CruiseLevel(aircraft.HeadingDeg, 25000.0, kHighestLevelFt);
    aircraft.SpeedKt = Random.Uniform(420, 480);
  }
  aircraft.AltitudeFt = aircraft.CruiseAltitudeFt;
  aircraft.AtcId = NewAtcId(generalAviation);
  const TSimAirport* from = PickOtherAirport(inbound, true);
  const TSimAirport* to = PickOtherAirport(outbound, true);
  aircraft.Departure = from != nullptr ? from->ICAO : Busy.ICAO;
  aircraft.Destination = to != nullptr ? to->ICAO : Busy.ICAO;
  aircraft.State = kCruise;
}

// --- Stepping ----------------------------------------------------------------------------------

void TTrafficModel::Step() {
  ++Steps;
  std::vector<std::int32_t> leaving;
  for (TSimAircraft& aircraft : Fleet) {
    aircraft.StateSeconds += kStepSeconds;
    switch (aircraft.Kind) {
      case TSimFlightKind::Departure:
        AdvanceDeparture(aircraft);
        break;
      case TSimFlightKind::Arrival:
        AdvanceArrival(aircraft);
        break;
      case TSimFlightKind::Overflight:
        AdvanceOverflight(aircraft);
        break;
    }
    // Altitude changes within a state (a climb through 3000 ft) can change the frequency, so it is
    // refreshed on every step.
    aircraft.Com1 = Frequency(aircraft);
    if (aircraft.Leaving) leaving.push_back(aircraft.Id);
  }
  for (std::int32_t id : leaving)
    Remove(id);
  if (AutoSpawn) FillUp(kSpawnsPerStep);
  ++ChangeCount;
}

// Every state change resets the time in state, re-derives the frequency and moves the aircraft to
// the other table when the new state belongs there. If that table is full, the aircraft keeps its
// old slot.
void TTrafficModel::SetState(TSimAircraft& aircraft, std::uint8_t state) {
  aircraft.State = state;
  aircraft.StateSeconds = 0.0;
  aircraft.Com1 = Frequency(aircraft);
  PlaceInTable(aircraft);
}

// Departure state machine: stand waits, pushback back and turn, start-up, taxi to the holding
// point, line-up, take-off roll, climb, then cruise and descent toward the goal. From kClimb on,
// the aircraft is marked Leaving within 3 nm of its goal or beyond 80 nm from the busy airport.
void TTrafficModel::AdvanceDeparture(TSimAircraft& aircraft) {
  const TRunwayGeometry& runway = RunwayOf(aircraft);
  switch (aircraft.State) {
    case kParked:
    case kFilingPlan:
    case kClearance:
    case kStartingUp:
      aircraft.WaitSeconds -= kStepSeconds;
      if (aircraft.WaitSeconds <= 0.0) {
        // Each row holds the wait range for the state being entered, looked up by its offset from
        // kFilingPlan, so these states follow one another in their numbering.
        static constexpr int kWaits[][2] = {{20, 60}, {20, 60}, {20, 30}, {0, 0}, {0, 0}, {15, 40}};
        const std::uint8_t next = aircraft.State + 1;
        const auto& wait = kWaits[next - kFilingPlan];
        aircraft.WaitSeconds = Random.Uniform(wait[0], wait[1]);
        SetState(aircraft, next);
      }
      break;
    case kPushbackBack:
      aircraft.SpeedKt = kPushbackSpeedKt;
      // Backs along the reverse of its heading by SpeedKt / 3600 nm per step until its wait runs
      // out.
      aircraft.Position = Move(aircraft.Position, aircraft.HeadingDeg + 180.0, aircraft.SpeedKt / 3600.0);
      aircraft.WaitSeconds -= kStepSeconds;
      if (aircraft.WaitSeconds <= 0.0) {
        aircraft.SpeedKt = 0.0;
        aircraft.WaitSeconds = 0.0;
        SetState(aircraft, kPushbackTurn);
      }
      break;
    case kPushbackTurn: {
      double along = 0.0;
      double across = 0.0;
      // Only the along offsets are compared: the aircraft turns to face along the axis toward the
      // threshold's end of the frame.
      FrameOffset(runway.Threshold, along, across);
      double here = 0.0;
      FrameOffset(aircraft.Position, here, across);
      const double towards = NormalizeDeg(FrameAxisDeg + (along >= here ? 0.0 : 180.0));
      aircraft.HeadingDeg = TurnTowards(aircraft.HeadingDeg, towards, kPushbackTurnDegPerSecond);
      // Reaching exactly the target heading ends the turn and enters kStartingUp for 40–90 s.
      if (aircraft.HeadingDeg == towards) {
        aircraft.WaitSeconds = Random.Uniform(40, 90);
        SetState(aircraft, kStartingUp);
      }
      break;
    }
    case kPreparingTaxi:
      aircraft.WaitSeconds -= kStepSeconds;
      if (aircraft.WaitSeconds <= 0.0) {
        aircraft.WaitSeconds = 0.0;
        double startAlong = 0.0;
        double startAcross = 0.0;
        FrameOffset(aircraft.Position, startAlong, startAcross);
        double thresholdAlong = 0.0;
        double thresholdAcross = 0.0;
        FrameOffset(runway.Threshold, thresholdAlong, thresholdAcross);
        // Holds short 0.05 nm from the threshold's across offset, toward the taxiway. With the
        // threshold on the axis (across 0), that is 0.05 nm right of it.
        const double holdAcross = thresholdAcross + Sign(kTaxiwayAcrossNm - thresholdAcross) * kHoldShortNm;
        // The route goes onto the taxiway abeam the stand, along it to abeam the threshold, to the
        // holding point, then onto the runway just past the threshold.
        aircraft.Route = {FramePoint(startAlong, kTaxiwayAcrossNm),
                          FramePoint(thresholdAlong, kTaxiwayAcrossNm),
                          FramePoint(thresholdAlong, holdAcross),
                          Move(runway.Threshold, runway.DirectionDeg, kLineUpIntoRunwayNm)};
        SetState(aircraft, kTaxiOut);
      }
      break;
    case kTaxiOut:
      // The last leg enters the runway: wait at the holding point while someone else uses it.
      if (aircraft.Route.size() == 1 && !RunwayLineUpFree(aircraft)) {
        // Stopped at the holding point; the check repeats on every step.
        aircraft.SpeedKt = 0.0;
        break;
      }
      aircraft.SpeedKt = kTaxiSpeedKt;
      if (FollowRoute(aircraft)) {
        aircraft.SpeedKt = 0.0;
        aircraft.HeadingDeg = runway.DirectionDeg;
        SetState(aircraft, kLinedUp);
      }
      break;
    case kLinedUp:
      // Stays lined up at least 10 s, then waits for RunwayFreeForDeparture before rolling.
      if (aircraft.StateSeconds >= kLineUpSeconds && RunwayFreeForDeparture(aircraft)) {
        aircraft.RolledNm = 0.0;
        SetState(aircraft, kTakeOffRoll);
      }
      break;
    case kTakeOffRoll:
      ChangeSpeed(aircraft, kRotateSpeedKt, kTakeOffAccelerationKtPerSecond);
      aircraft.HeadingDeg = runway.DirectionDeg;
      FlyAhead(aircraft);
      aircraft.RolledNm += aircraft.SpeedKt / 3600.0;
      // At 3.5 kt/s from a standstill, 150 kt takes about 43 s. On a short runway, 80% of its
      // length can come first, and the aircraft lifts off slower.
      if (aircraft.SpeedKt >= kRotateSpeedKt || aircraft.RolledNm >= kRotateAtRunwayShare * runway.LengthNm) {
        SetState(aircraft, kClimb);
      }
      break;
    case kClimb:
      ChangeAltitude(aircraft, aircraft.CruiseAltitudeFt, kClimbFpm);
      // The speed target depends on altitude: 250 kt below 10000 ft, 300 kt up to 24000 ft and 440
      // kt above.
      ChangeSpeed(aircraft,
                  aircraft.AltitudeFt < 10000.0 ? 250.0 : (aircraft.AltitudeFt < 24000.0 ? 300.0 : 440.0),
                  kAccelerationKtPerSecond);
      if (aircraft.AltitudeFt < kInitialClimbStraightFt) {
        FlyAhead(aircraft);
      } else {
        FlyTowards(aircraft, aircraft.Goal);
      }
      if (aircraft.AltitudeFt >= aircraft.CruiseAltitudeFt) SetState(aircraft, kCruise);
      break;
    case kCruise:
      FlyTowards(aircraft, aircraft.Goal);
      // Top of descent is 3 nm per 1000 ft above pattern altitude plus 6 nm; from 13000 ft that is
      // 36 nm from the goal.
      if (DistanceNm(aircraft.Position, aircraft.Goal) <
          (aircraft.AltitudeFt - kPatternAltitudeFt) / 1000.0 * 3.0 + 2.0 * kGoalReachedNm) {
        SetState(aircraft, kDescent);
      }
      break;
    case kDescent:
      // Descends to pattern altitude while still flying at the goal, until the leave check below
      // ends the flight.
      ChangeAltitude(aircraft, kPatternAltitudeFt, kDescentFpm);
      ChangeSpeed(aircraft, aircraft.AltitudeFt < 10000.0 ? 250.0 : 300.0, kAccelerationKtPerSecond);
      FlyTowards(aircraft, aircraft.Goal);
      break;
    default:
      break;
  }
  if (aircraft.State >= kClimb && (DistanceNm(aircraft.Position, aircraft.Goal) < kGoalReachedNm ||
                                   DistanceNm(aircraft.Position, Busy.Position) > kLeaveRadiusNm)) {
    aircraft.Leaving = true;
  }
}

// Arrival state machine: follow the route to the final fix while descending on the profile, fly
// the final, then land or go around. After landing it rolls out, taxis to its stand, waits there
// and finally leaves.
void TTrafficModel::AdvanceArrival(TSimAircraft& aircraft) {
  const TRunwayGeometry& runway = RunwayOf(aircraft);
  switch (aircraft.State) {
    case kDescent:
    case kInitialApproach: {
      // The aircraft never flies with an empty route; a route to the final is built first.
      if (aircraft.Route.empty()) RouteToFinal(aircraft);
      FlyTowards(aircraft, aircraft.Route.front());
      // A waypoint counts as reached within 1.2 nm, so the aircraft need not pass exactly over it
      // while turning at 3° per step.
      if (DistanceNm(aircraft.Position, aircraft.Route.front()) < kWaypointReachedNm) {
        aircraft.Route.erase(aircraft.Route.begin());
      }
      const double remaining = RouteDistanceNm(aircraft);
      const double profile = kPatternAltitudeFt + remaining * kDescentFtPerNm;
      // Descends only when above the profile for the remaining route. The rate is what would reach
      // pattern altitude by the route's end, held to 900–3000 fpm. Example: at 16000 ft with 40 nm
      // left at 250 kt, 9.6 min remain, so 13000 ft / 9.6 gives about 1354 fpm. The 60 kt and 0.5
      // min floors keep the divisor above zero.
      if (aircraft.AltitudeFt > profile) {
        const double needFpm = (aircraft.AltitudeFt - kPatternAltitudeFt) /
                               std::max(remaining / std::max(aircraft.SpeedKt, 60.0) * 60.0, 0.5);
        ChangeAltitude(aircraft, kPatternAltitudeFt, std::clamp(needFpm, kDescentFpm * 0.5, kMaxDescentFpm));
      }
      // Speeds are 280 kt above 10000 ft, then 250 kt until 15 nm of route are left, then 200 kt.
      ChangeSpeed(aircraft, aircraft.AltitudeFt > 10000.0 ? 280.0 : (remaining > 15.0 ? 250.0 : 200.0),
                  kAccelerationKtPerSecond);
      if (aircraft.State == kDescent && remaining < kApproachSectorNm) SetState(aircraft, kInitialApproach);
      if (aircraft.Route.empty()) {
        if (FinalTooClose(aircraft)) {
          // The one ahead is still near the fix: one more short loop before joining the final.
          const double outbound = NormalizeDeg(runway.DirectionDeg + 180.0);
          // The loop goes to a point 14 nm out and 4 nm to the side of the extended centerline,
          // then back to the final fix, where the check repeats.
          aircraft.Route = {Move(Move(runway.Threshold, outbound, kFinalFixNm + 4.0), outbound + 90.0, 4.0),
                            Move(runway.Threshold, outbound, kFinalFixNm)};
        } else {
          // The fix is reached and the final is clear, so the aircraft heads for the threshold.
          aircraft.Route = {runway.Threshold};
          SetState(aircraft, kFinal);
        }
      }
      break;
    }
    case kFinal: {
      // Turns up to 5° per step toward the threshold. Its altitude only ever drops, capped by the
      // 3° path; at 5 nm that is 1590 ft.
      aircraft.HeadingDeg = TurnTowards(aircraft.HeadingDeg, BearingDeg(aircraft.Position, runway.Threshold),
                                        kFinalTurnDegPerSecond);
      FlyAhead(aircraft);
      ChangeSpeed(aircraft, 140.0, kAccelerationKtPerSecond);
      const double distance = DistanceNm(aircraft.Position, runway.Threshold);
      aircraft.AltitudeFt = std::min(aircraft.AltitudeFt, distance * kGlideFtPerNm);
      double along = 0.0;
      double across = 0.0;
      AxisOffsetNm(runway.Threshold, runway.DirectionDeg, aircraft.Position, along, across);
      // Touchdown happens within 0.08 nm of the threshold or once the aircraft is past it along
      // the runway direction.
      if (distance < kTouchdownNm || along > 0.0) {
        // Landing moves the aircraft into the ground table, so a free ground slot is needed.
        if (HasFreeSlot(true)) {
          aircraft.AltitudeFt = 0.0;
          aircraft.HeadingDeg = runway.DirectionDeg;
          aircraft.RolledNm = 0.0;
          aircraft.Route.clear();
          SetState(aircraft, kLandingRoll);
        } else {
          // No room on the ground: go around and come back.
          aircraft.HeadingDeg = runway.DirectionDeg;
          SetState(aircraft, kClimb);
        }
      }
      break;
    }
    case kClimb:  // going around
      // The go-around climbs to 3000 ft at 1540 fpm and 180 kt, straight ahead on runway heading.
      // After 60 s it gets a new route to the final.
      ChangeAltitude(aircraft, kPatternAltitudeFt, kClimbFpm * 0.7);
      ChangeSpeed(aircraft, 180.0, kAccelerationKtPerSecond);
      FlyAhead(aircraft);
      if (aircraft.StateSeconds >= kGoAroundSeconds) {
        RouteToFinal(aircraft);
        SetState(aircraft, kInitialApproach);
      }
      break;
    case kLandingRoll:
      // From 140 kt at 5 kt/s, the roll slows to 20 kt in about 24 s and then turns off to taxi.
      ChangeSpeed(aircraft, kVacateSpeedKt, kLandingDecelerationKtPerSecond);
      FlyAhead(aircraft);
      if (aircraft.SpeedKt <= kVacateSpeedKt) {
        // The route crosses the frame to the taxiway, follows it and ends at the stand.
        RouteToGate(aircraft);
        SetState(aircraft, kTaxiIn);
      }
      break;
    case kTaxiIn:
      aircraft.SpeedKt = kTaxiSpeedKt;
      if (FollowRoute(aircraft)) {
        aircraft.SpeedKt = 0.0;
        aircraft.HeadingDeg = NormalizeDeg(FrameAxisDeg + 90.0);
        // Parked arrivals hold no runway, so SetWind skips them and RunwayOf falls back to the
        // first runway.
        aircraft.Runway = -1;
        aircraft.RunwayNumber = 0;
        aircraft.RunwayDesignator = 0;
        aircraft.WaitSeconds = Random.Real(0.5, 1.5) * kArrivalStandSeconds;
        SetState(aircraft, kParked);
      }
      break;
    case kParked:
      aircraft.WaitSeconds -= kStepSeconds;
      if (aircraft.WaitSeconds <= 0.0) aircraft.Leaving = true;  // the stand is cleared
      break;
    default:
      break;
  }
}

// Overflights only fly toward their goal at constant level and speed. They leave within 3 nm of it
// or beyond 80 nm from the busy airport.
void TTrafficModel::AdvanceOverflight(TSimAircraft& aircraft) {
  FlyTowards(aircraft, aircraft.Goal);
  if (DistanceNm(aircraft.Position, aircraft.Goal) < kGoalReachedNm ||
      DistanceNm(aircraft.Position, Busy.Position) > kLeaveRadiusNm) {
    aircraft.Leaving = true;
  }
}

// --- Movement ----------------------------------------------------------------------------------

bool TTrafficModel::FollowRoute(TSimAircraft& aircraft) {
  double budget = aircraft.SpeedKt * kStepSeconds / 3600.0;
  while (budget > 0.0 && !aircraft.Route.empty()) {
    const TPosition next = aircraft.Route.front();
    const double distance = DistanceNm(aircraft.Position, next);
    // At a point already reached the bearing is undefined, so the heading is kept.
    if (distance > 1e-9) aircraft.HeadingDeg = BearingDeg(aircraft.Position, next);
    if (distance <= budget) {
      aircraft.Position = next;
      budget -= distance;
      aircraft.Route.erase(aircraft.Route.begin());
    } else {
      aircraft.Position = Move(aircraft.Position, aircraft.HeadingDeg, budget);
      budget = 0.0;
    }
  }
  return aircraft.Route.empty();
}

// Turns at most 3° per call toward the target, then moves along the new heading; a target straight
// behind takes about 60 calls to face.
void TTrafficModel::FlyTowards(TSimAircraft& aircraft, const TPosition& target) {
  aircraft.HeadingDeg =
      TurnTowards(aircraft.HeadingDeg, BearingDeg(aircraft.Position, target), kTurnDegPerSecond);
  FlyAhead(aircraft);
}

void TTrafficModel::FlyAhead(TSimAircraft& aircraft) {
  aircraft.Position = Move(aircraft.Position, aircraft.HeadingDeg, aircraft.SpeedKt * kStepSeconds / 3600.0);
}

// Moves the speed toward the target by at most rate × kStepSeconds, landing exactly on it when
// within one step.
void TTrafficModel::ChangeSpeed(TSimAircraft& aircraft, double targetKt, double rateKtPerSecond) {
  const double step = rateKtPerSecond * kStepSeconds;
  if (std::abs(targetKt - aircraft.SpeedKt) <= step) {
    aircraft.SpeedKt = targetKt;
  } else {
    aircraft.SpeedKt += targetKt > aircraft.SpeedKt ? step : -step;
  }
}

// Feet per step are fpm × kStepSeconds / 60; for example, 2200 fpm over one second is about 37 ft.
// The altitude lands exactly on the target when within one step.
void TTrafficModel::ChangeAltitude(TSimAircraft& aircraft, double targetFt, double rateFpm) {
  const double step = rateFpm * kStepSeconds / 60.0;
  if (std::abs(targetFt - aircraft.AltitudeFt) <= step) {
    aircraft.AltitudeFt = targetFt;
  } else {
    aircraft.AltitudeFt += targetFt > aircraft.AltitudeFt ? step : -step;
  }
}

// Builds a route ending at the final fix, 10 nm out on the extended centerline. Offsets are
// measured from the threshold along the outbound direction: along is how far out the aircraft is
// on the approach side, and across gives its side. Within 3 nm out, or beyond the airport, a
// downwind point abeam the threshold comes first. When the aircraft is under 8 nm out or more than
// 0.7 × along to the side, a base point 13 nm out on that side follows. Example: 30 nm out and 5
// nm to the side goes straight to the fix.
void TTrafficModel::RouteToFinal(TSimAircraft& aircraft) {
  const TRunwayGeometry& runway = RunwayOf(aircraft);
  const double outbound = NormalizeDeg(runway.DirectionDeg + 180.0);
  double along = 0.0;
  double across = 0.0;
  AxisOffsetNm(runway.Threshold, outbound, aircraft.Position, along, across);
  const double side = Sign(across);
  aircraft.Route.clear();
  if (along < 3.0) {
    // Beside or beyond the airport: join a downwind leg abeam the threshold first.
    aircraft.Route.push_back(Move(runway.Threshold, outbound + 90.0 * side, kDownwindOffsetNm));
  }
  if (along < kFinalFixNm - 2.0 || std::abs(across) > along * 0.7) {
    aircraft.Route.push_back(
        Move(Move(runway.Threshold, outbound, kFinalFixNm + 3.0), outbound + 90.0 * side, kDownwindOffsetNm));
  }
  aircraft.Route.push_back(Move(runway.Threshold, outbound, kFinalFixNm));
}

// The taxi-in route goes straight across the frame to the taxiway, along it to abeam the gate,
// then to the gate.
void TTrafficModel::RouteToGate(TSimAircraft& aircraft) {
  double along = 0.0;
  double across = 0.0;
  FrameOffset(aircraft.Position, along, across);
  double gateAlong = 0.0;
  double gateAcross = 0.0;
  FrameOffset(aircraft.Gate, gateAlong, gateAcross);
  aircraft.Route = {FramePoint(along, kTaxiwayAcrossNm), FramePoint(gateAlong, kTaxiwayAcrossNm),
                    aircraft.Gate};
}

// A departure may enter the runway only when no other aircraft on the same runway is lined up or
// rolling and none on final is within 2 nm of the threshold.
bool TTrafficModel::RunwayLineUpFree(const TSimAircraft& aircraft) const {
  const TRunwayGeometry& runway = RunwayOf(aircraft);
  for (const TSimAircraft& other : Fleet) {
    if (other.Id == aircraft.Id || other.Runway != aircraft.Runway) continue;
    if (other.State == kLinedUp || other.State == kTakeOffRoll || other.State == kLandingRoll) return false;
    if (other.State == kFinal && DistanceNm(other.Position, runway.Threshold) < kRunwayClearNm) return false;
  }
  return true;
}

// True while another aircraft on final for the same runway is still more than 7 nm from the
// threshold, that is within 3 nm of the fix.
bool TTrafficModel::FinalTooClose(const TSimAircraft& aircraft) const {
  const TRunwayGeometry& runway = RunwayOf(aircraft);
  for (const TSimAircraft& other : Fleet) {
    if (other.Id != aircraft.Id && other.Runway == aircraft.Runway && other.State == kFinal &&
        DistanceNm(other.Position, runway.Threshold) > kFinalFixNm - kFinalSpacingNm) {
      return true;
    }
  }
  return false;
}

// Like RunwayLineUpFree, except that other aircraft lined up do not block. Aircraft rolling on
// every runway are counted, so the airborne table keeps a slot for each of them and for this one.
bool TTrafficModel::RunwayFreeForDeparture(const TSimAircraft& aircraft) const {
  const TRunwayGeometry& runway = RunwayOf(aircraft);
  int rolling = 0;
  for (const TSimAircraft& other : Fleet) {
    if (other.State == kTakeOffRoll) ++rolling;
    if (other.Id == aircraft.Id || other.Runway != aircraft.Runway) continue;
    if (other.State == kTakeOffRoll || other.State == kLandingRoll) return false;
    if (other.State == kFinal && DistanceNm(other.Position, runway.Threshold) < kRunwayClearNm) return false;
  }
  // Everyone already rolling must still find a slot in the airborne table when lifting off.
  return CountInTable(false) + rolling < kTableLength;
}

// Picks the unit by state. Overflights always talk to center. Stand and clearance states use
// delivery, though a landed arrival at its stand uses ground. Runway states use tower, and a climb
// uses tower below 3000 ft and approach above. Unlisted states, such as taxiing, use ground.
std::uint16_t TTrafficModel::Frequency(const TSimAircraft& aircraft) const {
  if (aircraft.Kind == TSimFlightKind::Overflight) return kCenterCom;
  switch (aircraft.State) {
    case kParked:
      return aircraft.Kind == TSimFlightKind::Departure ? kDeliveryCom : kGroundCom;
    case kFilingPlan:
    case kClearance:
      return kDeliveryCom;
    case kLinedUp:
    case kTakeOffRoll:
    case kFinal:
    case kLandingRoll:
      return kTowerCom;
    case kClimb:
      return aircraft.AltitudeFt < kPatternAltitudeFt ? kTowerCom : kApproachCom;
    case kCruise:
      return kCenterCom;
    case kDescent:
    case kInitialApproach:
      return kApproachCom;
    default:
      return kGroundCom;
  }
}

// --- Tables ------------------------------------------------------------------------------------

bool TTrafficModel::HasFreeSlot(bool groundTable) const {
  // Checks full capacity, unlike FillUp's room check, which keeps kSpawnHeadroom slots free.
  return CountInTable(groundTable) < kTableLength;
}

// A slot holding 0 is free, since ids are always negative.
int TTrafficModel::CountInTable(bool groundTable) const {
  const auto& slots = groundTable ? GroundSlots : AirSlots;
  return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](std::int32_t id) { return id != 0; }));
}

// Puts the aircraft into the first free slot of the table its state belongs to, releasing its old
// slot only once a new one is found. Returns false, with the old slot kept, when that table is
// full. An aircraft already in the right table is left as it is.
bool TTrafficModel::PlaceInTable(TSimAircraft& aircraft) {
  const bool ground = IsGroundState(aircraft.State);
  if (aircraft.Slot >= 0 && aircraft.InGroundTable == ground) return true;
  auto& slots = ground ? GroundSlots : AirSlots;
  const auto free = std::find(slots.begin(), slots.end(), 0);
  if (free == slots.end()) return false;
  ReleaseSlot(aircraft);
  *free = aircraft.Id;
  aircraft.InGroundTable = ground;
  aircraft.Slot = static_cast<int>(free - slots.begin());
  return true;
}

// Clears the slot only if it still holds this aircraft's id, so a stale slot number cannot free
// another aircraft's slot.
void TTrafficModel::ReleaseSlot(const TSimAircraft& aircraft) {
  if (aircraft.Slot < 0) return;
  auto& slots = aircraft.InGroundTable ? GroundSlots : AirSlots;
  if (slots[static_cast<std::size_t>(aircraft.Slot)] == aircraft.Id)
    slots[static_cast<std::size_t>(aircraft.Slot)] = 0;
}

// Returns the removed aircraft to the caller, or nullopt for an unknown id.
std::optional<TSimAircraft> TTrafficModel::Remove(std::int32_t id) {
  const auto found =
      std::find_if(Fleet.begin(), Fleet.end(), [id](const TSimAircraft& a) { return a.Id == id; });
  if (found == Fleet.end()) return std::nullopt;
  TSimAircraft removed = std::move(*found);
  ReleaseSlot(removed);
  Fleet.erase(found);
  ++ChangeCount;
  return removed;
}

const TSimAircraft* TTrafficModel::Find(std::int32_t id) const {
  for (const TSimAircraft& aircraft : Fleet) {
    if (aircraft.Id == id) return &aircraft;
  }
  return nullptr;
}

// Matches case-insensitively, so "dlh123" finds DLH123.
const TSimAircraft* TTrafficModel::FindByAtcId(std::string_view atcId) const {
  for (const TSimAircraft& aircraft : Fleet) {
    if (aircraft.AtcId.size() == atcId.size() &&
        std::equal(atcId.begin(), atcId.end(), aircraft.AtcId.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        })) {
      return &aircraft;
    }
  }
  return nullptr;
}

// Returns the aircraft in a slot of either table, or nullptr for a slot that is out of range or
// empty.
const TSimAircraft* TTrafficModel::InSlot(bool groundTable, int slot) const {
  if (slot < 0 || slot >= kTableLength) return nullptr;
  const std::int32_t id = (groundTable ? GroundSlots : AirSlots)[static_cast<std::size_t>(slot)];
  return id != 0 ? Find(id) : nullptr;
}

}  // namespace corvandel
