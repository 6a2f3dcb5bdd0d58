/*
 * Builds one recorded poll as a pure function of the poll number, so a test or the driver can
 * rebuild poll N and compare it with what a recording returns. The timestamp, own aircraft and
 * every traffic field advance linearly with the poll. Even indices fill the ground table and odd
 * ones the airborne table, and a weather reply is attached. The same arguments give the same
 * values bit for bit, which the float comparison by bits relies on.
 */
#pragma once

// A synthetic session for the recording tests and the recorder driver process.

#include <string>

#include "record/TRecordedPoll.h"
#include "simlink/TrafficState.h"

namespace corvandel {

// `count` aircraft (at most 192) spread over both tables, moving with the poll number; aircraft
// `count - 1` changes frequency every ten polls (a new identity in the recording).
inline TRecordedPoll SyntheticPoll(int poll, int count = 150) {
  TRecordedPoll recorded;
  recorded.TimeMs = 1'700'000'000'000 + poll * 1000LL;
  TWorldSnapshot& world = recorded.World;
  world.SecondsOfDay = (9 * 3600 + 15 * 60 + poll) % 86400;
  world.Own.LatitudeDeg = 49.4987 + poll * 1e-5;
  world.Own.LongitudeDeg = 11.0781 - poll * 1e-5;
  world.Own.AltitudeFt = 1046.0 + poll * 0.5;
  world.Own.OnGround = poll % 7 != 0;
  world.Own.Airline = "Corvandel Air";
  world.Own.FlightNumber = "CVA101";
  world.Own.Com1 = 0x1825;
  for (int i = 0; i < count; ++i) {
    const bool ground = i % 2 == 0;
    // Slot i / 2 of the chosen table: with count 150, even i fill ground slots 0 to 74 and odd i
    // fill airborne slots 0 to 74.
    TTrafficListing& listing = (ground ? world.Ground : world.Airborne)[static_cast<std::size_t>(i / 2)];
    listing.Entry.Id = -(1000 + i);
    listing.Entry.LatitudeDeg = static_cast<float>(49.0 + i * 0.013 + poll * 1.7e-4);
    listing.Entry.LongitudeDeg = static_cast<float>(10.5 + i * 0.011 - poll * 2.3e-4);
    listing.Entry.AltitudeFt = ground ? 1046.0f : static_cast<float>(3000 + i * 211 + poll * 13.37);
    // The product is truncated to 16 bits, so large i or poll simply wrap the heading modulo
    // 65536.
    listing.Entry.Heading = static_cast<std::uint16_t>(i * 437 + poll * 91);
    listing.Entry.ATCId = "TST" + std::to_string(100 + i);
    listing.Entry.State =
        ground ? trafficstate::kParked + static_cast<std::uint8_t>(i % 8) : trafficstate::kCruise;
    // Only the last aircraft varies, and poll / 10 is integer division: polls 0 to 9 give 0x1800,
    // polls 10 to 19 give 0x1801, and so on.
    listing.Entry.COM1 = static_cast<std::uint16_t>(i == count - 1 ? 0x1800 + poll / 10 : 0x1825);
    listing.Supplement.Departure = "EDDN";
    listing.Supplement.Destination = i % 3 == 0 ? "EDDM" : "LOWW";
    listing.Supplement.RunwayNumber = static_cast<std::uint8_t>(i % 3 == 0 ? 28 : 10);
    listing.Supplement.RunwayDesignator = static_cast<std::uint8_t>(i % 4);
  }
  wire::TWeatherReply weather;
  weather.Station = "EDDN";
  weather.Pressure = 16208;
  weather.Visibility = 1000;
  weather.Temperature = static_cast<std::int16_t>(-3 + poll % 5);
  weather.WindSpeed = 12;
  weather.WindDirection = 49152;
  recorded.Weather = weather;
  return recorded;
}

}  // namespace corvandel
