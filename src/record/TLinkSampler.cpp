/*
 * Samples the simulator's state for one poll in four batches, each closed by a Link.Process call.
 * The first batch writes the weather request. The second reads the own aircraft and the time, the
 * third both traffic tables with their supplements, and the fourth the weather reply. The buffers
 * read in a batch are decoded only after the Process call that ends it. One failed exchange makes
 * the result false but does not stop the later batches.
 */
#include "record/TLinkSampler.h"

#include "record/RecordingSchema.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TrafficEntry.h"
#include "simlink/TrafficSupplement.h"
#include "simlink/WireBytes.h"
#include "simlink/WireFormat.h"

#include <utility>

namespace corvandel {

using namespace fsoffset;

namespace {

constexpr int kSecondsPerDay = 86400;

// The halves of a 64-bit position field as read.
struct THalves {
  std::uint8_t Bytes[8] = {};
  // The first four bytes are read as unsigned and the last four as signed, giving the two halves
  // of the 64-bit position field.
  wire::TSplit64 Split() const { return {wire::LoadU32(Bytes), wire::LoadI32(Bytes + 4)}; }
};

}  // namespace

TLinkSampler::TLinkSampler(TFSUIPC& link, std::string station) : Link(link), Station(std::move(station)) {
  // The request is encoded up front, so the first Sample already has it to send.
  wire::EncodeWeatherRequest(WeatherBlock.data(), Station);
}

bool TLinkSampler::Sample(TRecordedPoll& poll) {
  bool ok = Link.Write(kWeather, kWeatherSize, WeatherBlock.data()) && Link.Process();

  THalves latitude, longitude, altitude;
  std::uint8_t gps[3][8] = {};
  std::uint8_t flightNumber[kFlightNumberSize] = {};
  std::uint8_t airline[kAirlineSize] = {};
  std::uint8_t time[3] = {};
  std::uint8_t onGround[2] = {};
  std::uint8_t com1[2] = {};
  Link.Read(kLatitude, 8, latitude.Bytes);
  Link.Read(kLongitude, 8, longitude.Bytes);
  Link.Read(kAltitude, 8, altitude.Bytes);
  Link.Read(kFlightNumber, kFlightNumberSize, flightNumber);
  Link.Read(kAirline, kAirlineSize, airline);
  Link.Read(kLocalHour, 1, &time[0]);
  Link.Read(kLocalMinute, 1, &time[1]);
  Link.Read(kLocalSecond, 1, &time[2]);
  Link.Read(kOnGround, kOnGroundSize, onGround);
  Link.Read(kGpsLatitude, 8, gps[0]);
  Link.Read(kGpsLongitude, 8, gps[1]);
  Link.Read(kGpsAltitude, 8, gps[2]);
  Link.Read(kCom1, kCom1Size, com1);
  // Process is evaluated before ok, so it runs even after an earlier failure; `ok &&
  // Link.Process()` would skip it.
  ok = Link.Process() && ok;

  TOwnAircraftData& own = poll.World.Own;
  const double gpsLatitude = wire::LoadF64(gps[0]);
  const double gpsLongitude = wire::LoadF64(gps[1]);
  const double gpsAltitude = wire::LoadF64(gps[2]);
  // A GPS reading of exactly 0.0 counts as absent, and the 64-bit field is decoded instead. The
  // GPS altitude is in metres, hence the conversion to feet.
  own.LatitudeDeg = gpsLatitude != 0.0 ? gpsLatitude : wire::DecodeLatitude(latitude.Split());
  own.LongitudeDeg = gpsLongitude != 0.0 ? gpsLongitude : wire::DecodeLongitude(longitude.Split());
  own.AltitudeFt =
      gpsAltitude != 0.0 ? gpsAltitude * wire::kFeetPerMetre : wire::DecodeAltitude(altitude.Split());
  own.Airline = wire::Text(airline, kAirlineSize);
  own.FlightNumber = wire::Text(flightNumber, kFlightNumberSize);
  own.OnGround = wire::LoadU16(onGround) != 0;
  own.Com1 = wire::LoadU16(com1);
  // The result is seconds of the day, for example 13:05:09 gives 47109. The modulo keeps it in
  // 0–86399.
  poll.World.SecondsOfDay = (time[0] * 3600 + time[1] * 60 + time[2]) % kSecondsPerDay;

  // Ground slots take indices 0..L−1 and airborne slots L..2L−1, where L is kTrafficTableLength.
  // The decoding loop below splits them the same way.
  std::array<TrafficEntry, 2 * kTrafficTableLength> entries{};
  std::array<TrafficSupplement, 2 * kTrafficTableLength> supplements{};
  for (int i = 0; i < kTrafficTableLength; ++i) {
    const auto air = static_cast<std::size_t>(kTrafficTableLength + i);
    const auto ground = static_cast<std::size_t>(i);
    Link.Read(GroundTrafficEntry(i), kTrafficEntrySize, entries[ground].Bytes.data());
    Link.Read(GroundTrafficSupplement(i), kTrafficSupplementSize, supplements[ground].Bytes.data());
    Link.Read(AirborneTrafficEntry(i), kTrafficEntrySize, entries[air].Bytes.data());
    Link.Read(AirborneTrafficSupplement(i), kTrafficSupplementSize, supplements[air].Bytes.data());
  }
  ok = Link.Process() && ok;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    TTrafficTable& table = i < kTrafficTableLength ? poll.World.Ground : poll.World.Airborne;
    TTrafficListing& listing = table[i % kTrafficTableLength];
    // Each listing is reset first, so a slot with id 0 (empty) is left at its defaults rather than
    // keeping the previous poll's aircraft.
    listing = {};
    if (entries[i].Id() == 0) continue;
    listing.Entry = TTrafficEntryData::Decode(entries[i]);
    listing.Supplement = TTrafficSupplementData::Decode(supplements[i]);
  }

  // The reply is read into the same block that held the request, overwriting it.
  Link.Read(kWeather, kWeatherSize, WeatherBlock.data());
  ok = Link.Process() && ok;
  // The reset comes first, so a poll without a station never carries an earlier reply.
  poll.Weather.reset();
  if (!wire::WeatherStation(WeatherBlock.data()).empty()) {
    poll.Weather = wire::TWeatherReply::Decode(WeatherBlock.data());
  }
  // The next request asks for the same station again.
  wire::EncodeWeatherRequest(WeatherBlock.data(), Station);
  // A false result still leaves every field filled from whatever the zero-initialised buffers
  // held.
  return ok;
}

}  // namespace corvandel
