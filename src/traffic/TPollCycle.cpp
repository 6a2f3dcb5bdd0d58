/*
 * Runs one poll over the link as a fixed series of batches. Each batch queues its Read or Write
 * calls on the link, then goes out through Send, which stores in that batch's flag whether values
 * came back. The first exchange that gets no answer sets Unanswered and ends the cycle. When a
 * runway is closed, WaitingForClosedRunway lays the freshly read tables over the controller's
 * records, and Run sends one remove request per aircraft it finds before it reads the weather
 * reply.
 */
#include "traffic/TPollCycle.h"

#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"

#include <limits>
#include <unordered_map>

namespace corvandel {

bool TPollCycle::Send(TFSUIPC& link, bool& read) {
  std::uint32_t code = fsuipc::kCodeOk;
  // Process puts the module's result code in code; its return value, stored in read, tells whether
  // the batch's values came back.
  read = link.Process(code);
  // Time-outs and broken connections mean no answer; a refusal is an answer of a module that listens.
  if (code == fsuipc::kCodeSendTimedOut || code == fsuipc::kCodeSendFailed) Unanswered = true;
  // Unanswered is never cleared here, so once an exchange goes unanswered, every later Send
  // returns false.
  return !Unanswered;
}

void TPollCycle::Run(TFSUIPC& link) {
  using namespace fsoffset;
  link.Write(kWeather, kWeatherSize, WeatherRequest.data());
  if (!Send(link, RequestWritten)) return;

  link.Read(kLatitude, kPositionHalfSize, LatitudeLow);
  link.Read(kLatitudeHigh, kPositionHalfSize, LatitudeHigh);
  if (!Send(link, LatitudeRead)) return;

  link.Read(kLongitude, kPositionHalfSize, LongitudeLow);
  link.Read(kLongitudeHigh, kPositionHalfSize, LongitudeHigh);
  link.Read(kFlightNumber, kFlightNumberSize, FlightNumber);
  link.Read(kAirline, kAirlineSize, Airline);
  link.Read(kAltitude, kPositionHalfSize, AltitudeLow);
  link.Read(kAltitudeHigh, kPositionHalfSize, AltitudeHigh);
  link.Read(kLocalHour, kLocalTimeFieldSize, &Hour);
  link.Read(kLocalMinute, kLocalTimeFieldSize, &Minute);
  link.Read(kLocalSecond, kLocalTimeFieldSize, &Second);
  link.Read(kOnGround, kOnGroundSize, OnGround);
  link.Read(kGpsLatitude, kGpsValueSize, GpsLatitude);
  link.Read(kGpsLongitude, kGpsValueSize, GpsLongitude);
  link.Read(kGpsAltitude, kGpsValueSize, GpsAltitude);
  link.Read(kCom1, kCom1Size, Com1);
  if (!Send(link, OwnAircraftRead)) return;

  // Ground entries fill slots from 0; airborne entries fill slots from kAirborneSlotBase. Both
  // tables and their supplements go out in one batch.
  for (int i = 0; i < kTrafficTableLength; ++i) {
    link.Read(GroundTrafficEntry(i), kTrafficEntrySize, Slots[i].Bytes.data());
    link.Read(GroundTrafficSupplement(i), kTrafficSupplementSize, Supplements[i].Bytes.data());
  }
  for (int i = 0; i < kTrafficTableLength; ++i) {
    link.Read(AirborneTrafficEntry(i), kTrafficEntrySize, Slots[kAirborneSlotBase + i].Bytes.data());
    link.Read(AirborneTrafficSupplement(i), kTrafficSupplementSize,
              Supplements[kAirborneSlotBase + i].Bytes.data());
  }
  if (!Send(link, TablesRead)) return;

  // A negative ClosedRunway means no runway is closed, so no remove requests are sent.
  if (ClosedRunway >= 0) {
    for (const std::int32_t id : WaitingForClosedRunway()) {
      bool removed = false;
      wire::QueueRemoveRequest(link, id);
      // The id is recorded before its request is sent, so Removed also lists the id whose request
      // went unanswered.
      Removed.push_back(id);
      // An unanswered remove ends the cycle before the weather reply is read, so WeatherRead stays
      // false and Complete() returns false.
      if (!Send(link, removed)) return;
    }
  }

  link.Read(kWeather, kWeatherSize, WeatherReply.data());
  // Nothing follows this batch, so Send's result is not needed.
  Send(link, WeatherRead);
}

std::vector<std::int32_t> TPollCycle::WaitingForClosedRunway() const {
  std::vector<TRecord> records = Records;
  if (TablesRead) {
    std::unordered_map<std::int32_t, std::size_t> byKey;
    for (std::size_t i = 0; i < records.size(); ++i)
      byKey.emplace(records[i].Key, i);
    for (std::size_t s = 0; s < Slots.size(); ++s) {
      const std::int32_t id = Slots[s].Id();
      // A zero id marks an empty slot. The minimum int32 has no positive counterpart, so negating
      // it would overflow.
      if (id == 0 || id == std::numeric_limits<std::int32_t>::min()) continue;
      // Records are keyed by the absolute id; for example, slot id -1234 updates the record with
      // key 1234.
      const std::int32_t key = id < 0 ? -id : id;
      // A key that is already known returns its index; a new key gets index records.size(), which
      // the push_back fills.
      auto [found, added] = byKey.emplace(key, records.size());
      if (added) records.push_back(TRecord{key});
      // A later slot of the same aircraft wins, as it does for the records.
      TRecord& record = records[found->second];
      const TTrafficSupplementData supplement = TTrafficSupplementData::Decode(Supplements[s]);
      record.SimId = id;
      record.State = TTrafficEntryData::Decode(Slots[s]).State;
      record.RunwayNumber = supplement.RunwayNumber;
      record.RunwayDesignator = supplement.RunwayDesignator;
    }
  }
  std::vector<std::int32_t> ids;
  for (const TRecord& record : records) {
    if (trafficstate::BeforeTaxiOut(record.State) && record.RunwayNumber == ClosedRunway &&
        record.RunwayDesignator == ClosedDesignator)
      ids.push_back(record.SimId);
  }
  // The ids come in record order, with aircraft that only the tables list coming after the known
  // ones.
  return ids;
}

}  // namespace corvandel
