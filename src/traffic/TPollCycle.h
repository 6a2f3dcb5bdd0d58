#pragma once

#include "simlink/FSOffsets.h"
#include "simlink/TrafficEntry.h"
#include "simlink/TrafficSupplement.h"

#include <array>
#include <cstdint>
#include <vector>

namespace corvandel {

class TFSUIPC;

// One poll of the simulator, in three steps on two threads. The traffic controller fills the
// request on the user-interface thread; Run sends the poll's batches on the link thread and keeps
// what the module answered here; the controller then takes the answers over in one step, so that
// nothing the drawing reads ever holds half a poll.
class TPollCycle {
 public:
  static constexpr int kSlotCount = 200;
  // Airborne slots start here; slots 96-99 and 196-199 are never filled.
  static constexpr int kAirborneSlotBase = 100;

  // A record as the controller knew it when the poll started: what the runway closure looks at.
  struct TRecord {
    std::int32_t Key = 0;
    std::int32_t SimId = 0;
    std::uint8_t State = 0;
    std::uint8_t RunwayNumber = 0;
    std::uint8_t RunwayDesignator = 0;
  };

  // --- The request ------------------------------------------------------------------------------

  // The weather block, written to the module first (a request for the centre airport's weather).
  std::array<std::uint8_t, fsoffset::kWeatherSize> WeatherRequest{};
  // The closed runway (negative: none) and its designator, and every record in list order; only
  // filled while a runway is closed.
  std::int32_t ClosedRunway = -1;
  std::int32_t ClosedDesignator = -1;
  std::vector<TRecord> Records;

  // --- The answers ------------------------------------------------------------------------------

  // Which batches the module answered with their values.
  bool RequestWritten = false;
  bool LatitudeRead = false;
  bool OwnAircraftRead = false;
  bool TablesRead = false;
  bool WeatherRead = false;
  // The module did not answer an exchange (it hangs or is gone); nothing was sent after it.
  bool Unanswered = false;

  // The own aircraft's fields as read, in the order of their batch.
  std::uint8_t LatitudeLow[fsoffset::kPositionHalfSize] = {};
  std::uint8_t LatitudeHigh[fsoffset::kPositionHalfSize] = {};
  std::uint8_t LongitudeLow[fsoffset::kPositionHalfSize] = {};
  std::uint8_t LongitudeHigh[fsoffset::kPositionHalfSize] = {};
  std::uint8_t FlightNumber[fsoffset::kFlightNumberSize] = {};
  std::uint8_t Airline[fsoffset::kAirlineSize] = {};
  std::uint8_t AltitudeLow[fsoffset::kPositionHalfSize] = {};
  std::uint8_t AltitudeHigh[fsoffset::kPositionHalfSize] = {};
  std::uint8_t Hour = 0;
  std::uint8_t Minute = 0;
  std::uint8_t Second = 0;
  std::uint8_t OnGround[fsoffset::kOnGroundSize] = {};
  std::uint8_t GpsLatitude[fsoffset::kGpsValueSize] = {};
  std::uint8_t GpsLongitude[fsoffset::kGpsValueSize] = {};
  std::uint8_t GpsAltitude[fsoffset::kGpsValueSize] = {};
  std::uint8_t Com1[fsoffset::kCom1Size] = {};
  // Both traffic tables: ground entries in slots 0-95, airborne ones from kAirborneSlotBase.
  std::array<TrafficEntry, kSlotCount> Slots{};
  std::array<TrafficSupplement, kSlotCount> Supplements{};
  // The weather block the module gave back.
  std::array<std::uint8_t, fsoffset::kWeatherSize> WeatherReply{};
  // The simulator ids the runway closure asked to remove, in the order asked.
  std::vector<std::int32_t> Removed;

  // Every exchange of the poll was answered with its values: the poll is complete.
  bool Complete() const {
    return RequestWritten && LatitudeRead && OwnAircraftRead && TablesRead && WeatherRead;
  }

  // Sends the poll's batches in their fixed order: the weather request; the own latitude halves;
  // the rest of the own aircraft with time, ground flag and COM1; both traffic tables in one batch;
  // one remove request per record waiting for the closed runway; the weather reply. An exchange the
  // module does not answer ends the cycle there: nothing more is sent to a module that hangs.
  void Run(TFSUIPC& link);

 private:
  // True when the batch was answered (successfully or not); marks the cycle unanswered otherwise.
  bool Send(TFSUIPC& link, bool& read);
  // The records as this poll leaves them (those the tables list carry their new values, new ones
  // follow in slot order) that wait for the closed runway, as simulator ids.
  std::vector<std::int32_t> WaitingForClosedRunway() const;
};

}  // namespace corvandel
