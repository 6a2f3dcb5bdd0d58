#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvandel-sim/TSimAircraft.h"
#include "corvandel-sim/TSimRandom.h"
#include "corvandel-sim/TSimWorld.h"
#include "simlink/FSOffsets.h"

namespace corvandel {

// The AI traffic around the busy airport: departures from its stands into the climb, arrivals from
// the edge of the picture down the approach to a stand, and overflights crossing it, each moved once
// a second through the life cycle of state codes. The model keeps about `TargetCount` aircraft alive:
// arrivals come on a schedule the runways can take, parked departures keep the stands filled (most
// wait there for an hour or more, as airliners do between flights, so that the runways are not
// swamped), and overflights make up the rest. Every aircraft is listed in one slot of the ground or
// the airborne table, as the simulator's traffic tables do.
class TTrafficModel {
 public:
  static constexpr int kTableLength = fsoffset::kTrafficTableLength;
  static constexpr int kMaxTargetCount = 190;
  static constexpr double kStepSeconds = 1.0;

  // `busy` must belong to `world`; both must outlive the model.
  TTrafficModel(const TSimWorld& world, const TSimAirport& busy, std::uint64_t seed);

  // Wind at the busy airport; it chooses the runways in use.
  void SetWind(double directionDeg, double speedKt);
  // How many aircraft to keep alive (clamped to 0 .. kMaxTargetCount).
  void SetTargetCount(int count);
  int GetTargetCount() const { return TargetCount; }
  // Off: aircraft that leave are not replaced (tests follow single flights this way).
  void SetAutoSpawn(bool on) { AutoSpawn = on; }

  // Fills the picture up to the target and lets it run `warmUpSeconds` without anyone watching, so
  // that the first poll sees traffic in every phase.
  void Populate(int warmUpSeconds);
  // One second of simulation: every aircraft moves and advances its state; leavers are replaced.
  void Step();

  // A new flight of that kind starting now (a departure leaves its stand within a minute, an arrival
  // or overflight enters at the edge of the picture); its id, or 0 when its table has no free slot.
  std::int32_t Spawn(TSimFlightKind kind);
  // Takes the aircraft out of the simulation and its table; what it was, or nothing for an unknown id.
  std::optional<TSimAircraft> Remove(std::int32_t id);

  const std::vector<TSimAircraft>& Aircraft() const { return Fleet; }
  const TSimAircraft* Find(std::int32_t id) const;
  // The aircraft with this ATC identification (case-insensitive), or null.
  const TSimAircraft* FindByAtcId(std::string_view atcId) const;
  // The aircraft listed in slot i of a table, or null for an empty slot.
  const TSimAircraft* InSlot(bool groundTable, int slot) const;
  int CountInTable(bool groundTable) const;

  const TSimAirport& GetBusyAirport() const { return Busy; }
  // The runways in use, as indices into the busy airport's runways (empty without usable runways).
  const std::vector<int>& GetActiveRunways() const { return ActiveRunways; }
  // The runways in use as the tables name them, "28" or "26L,26R" ("-" for one without a number).
  std::string ActiveRunwaysText() const;
  // Counts up whenever something the tables show may have changed.
  std::uint64_t GetChangeCount() const { return ChangeCount; }
  std::uint64_t GetSteps() const { return Steps; }

 private:
  struct TRunwayGeometry {
    simgeo::TPosition Threshold;
    double DirectionDeg = 0.0;
    double LengthNm = 0.0;
    std::uint8_t Number = 0;
    std::uint8_t DesignatorCode = 0;
  };

  void ChooseActiveRunways(double windDirectionDeg);
  const TRunwayGeometry& RunwayOf(const TSimAircraft& aircraft) const;
  int PickActiveRunway();

  // How a new flight begins.
  enum class TStart { Now, Scheduled, Populating };
  std::int32_t Spawn(TSimFlightKind kind, TStart start);
  void SpawnDeparture(TSimAircraft& aircraft, TStart start);
  void SpawnArrival(TSimAircraft& aircraft, TStart start);
  void SpawnOverflight(TSimAircraft& aircraft, TStart start);
  TSimAircraft NewAircraft(TSimFlightKind kind);
  simgeo::TPosition NewGate();
  // Seconds between two arrivals for the target count; the stands' waits follow from it.
  double ArrivalIntervalSeconds() const;
  int GroundTarget() const;
  std::string NewAtcId(bool generalAviation);
  // Another airport for a flight: any of them, or one of the three that lie closest to a bearing from
  // the busy airport; null when there is none.
  const TSimAirport* PickOtherAirport(double nearBearingDeg, bool byBearing);
  // The indices into OtherAirports of the `count` airports that lie closest to the bearing, the
  // closest first (ties in file order).
  std::vector<std::size_t> ClosestToBearing(double bearingDeg, std::size_t count) const;
  double CruiseLevel(double headingDeg, double lowFt, double highFt);

  void Advance(TSimAircraft& aircraft);
  void AdvanceDeparture(TSimAircraft& aircraft);
  void AdvanceArrival(TSimAircraft& aircraft);
  void AdvanceOverflight(TSimAircraft& aircraft);
  void SetState(TSimAircraft& aircraft, std::uint8_t state);
  // Moves along the route at the aircraft's speed (on the ground); true once the route is done.
  bool FollowRoute(TSimAircraft& aircraft);
  // Turns towards `target` and flies ahead one step.
  void FlyTowards(TSimAircraft& aircraft, const simgeo::TPosition& target);
  void FlyAhead(TSimAircraft& aircraft);
  void ChangeSpeed(TSimAircraft& aircraft, double targetKt, double rateKtPerSecond);
  void ChangeAltitude(TSimAircraft& aircraft, double targetFt, double rateFpm);
  void RouteToFinal(TSimAircraft& aircraft);
  void RouteToGate(TSimAircraft& aircraft);
  bool RunwayFreeForDeparture(const TSimAircraft& aircraft) const;
  bool RunwayLineUpFree(const TSimAircraft& aircraft) const;
  bool FinalTooClose(const TSimAircraft& aircraft) const;
  std::uint16_t Frequency(const TSimAircraft& aircraft) const;

  // Moves an aircraft into the table its state belongs to; false when that table is full.
  bool PlaceInTable(TSimAircraft& aircraft);
  bool HasFreeSlot(bool groundTable) const;
  void ReleaseSlot(const TSimAircraft& aircraft);
  void FillUp(int atMost);

  // The apron frame: points given along the first runway's axis and across it (to the right).
  simgeo::TPosition FramePoint(double alongNm, double acrossNm) const;
  void FrameOffset(const simgeo::TPosition& point, double& alongNm, double& acrossNm) const;

  const TSimWorld& World;
  const TSimAirport& Busy;
  TSimRandom Random;
  std::vector<TRunwayGeometry> Runways;  // the busy airport's usable runway ends (or one made up)
  std::vector<int> ActiveRunways;
  std::size_t NextActive = 0;
  simgeo::TPosition FrameOrigin;
  double FrameAxisDeg = 0.0;
  double FrameHalfLengthNm = 0.5;

  // The airports flights come from and go to: every airport of the world with a code other than the
  // busy one's and more than 5 NM from it, in the file's order, with its bearing from the busy
  // airport. Worked out once, so that a new flight costs the same on a world-wide file as on a small
  // one.
  struct TOtherAirport {
    const TSimAirport* Airport = nullptr;
    double BearingDeg = 0.0;
  };
  std::vector<TOtherAirport> OtherAirports;
  std::vector<std::size_t> ByBearing;  // indices into OtherAirports, by bearing

  std::vector<TSimAircraft> Fleet;
  std::array<std::int32_t, kTableLength> GroundSlots{};
  std::array<std::int32_t, kTableLength> AirSlots{};
  std::int32_t NextId;
  int TargetCount = 150;
  double NextArrivalSeconds = 0.0;
  double NextDepartureSeconds = 0.0;
  bool AutoSpawn = true;
  std::uint64_t ChangeCount = 0;
  std::uint64_t Steps = 0;
};

}  // namespace corvandel
