#pragma once

#include "radar/TFSObject.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvandel {

// The record of one AI aircraft the traffic controller has seen. Created at its first sighting,
// updated at every later one, never removed; an aircraft unseen for more than two seconds becomes
// Gone for good, unless it was out of sight only because the simulator did not answer. It keeps
// its position in its own track fields (the base position is not used).
class TAircraft : public TFSObject {
 public:
  // Magnitude of the simulator id, shown in the ID label mode and typed into the delete dialog.
  std::int32_t Key = 0;
  // The simulator id as last read from its slot (the id a removal request must carry).
  std::int32_t SimId = 0;
  std::int32_t Heading = 0;  // 16-bit heading as read
  bool Gone = false;
  // Gone while the simulator did not answer, though it listed the aircraft the last time it did:
  // the next poll that reads the tables brings it back if they list it still.
  bool LostWithLink = false;
  // Taken when the record is created.
  std::string ATCId;
  std::string Departure;    // at most 4 characters
  std::string Destination;  // at most 4 characters
  // Date-time (days since 1899-12-30) of the last poll that saw the aircraft.
  double LastSeen = 0.0;
  // Whole feet, truncated toward zero; negative below sea level.
  std::int32_t TrackAltitude = 0;
  double TrackLatitude = 0.0;         // degrees
  double TrackLongitude = 0.0;        // degrees
  std::uint8_t RunwayNumber = 0;      // 0 = none
  std::uint8_t RunwayDesignator = 0;  // 0 none, 1 L, 2 R, 3 C
  std::int32_t COM1 = 0;              // 16-bit value as read
  std::uint8_t State = 0;             // the simulator's traffic state code
  // Projected point; TrackX is -1 outside the scope.
  std::int32_t TrackX = -1;
  std::int32_t TrackY = -1;
  // Where the label's top-left corner stands relative to the dot, and whether that is away from
  // its usual place (label placement; the usual place is 8 pixels below the dot).
  std::int32_t LabelDx = 0;
  std::int32_t LabelDy = 8;
  bool LabelMoved = false;

  // A position of the track and the date-time of the poll that saw it.
  struct TTrackPoint {
    double Latitude = 0.0;
    double Longitude = 0.0;
    double Time = 0.0;
  };
  // The present position and the ones before it, for the trail and the speed vector.
  static constexpr std::size_t kHistoryLength = 6;

  // Adds the position a poll saw at that time (a second sighting at the same time replaces it).
  void Remember(double latitude, double longitude, double time);
  // The remembered positions, oldest first; the last one is the present position.
  std::size_t HistoryCount() const { return Count; }
  const TTrackPoint& HistoryPoint(std::size_t index) const { return History[index]; }
  // Where the aircraft will be after `seconds` at the ground speed and track of its remembered
  // positions; false when they do not tell (fewer than two, or no time between them).
  bool Predict(double seconds, double& latitude, double& longitude) const;
  // Ground speed (knots) and track (degrees true) of the remembered positions; false when they do
  // not tell.
  bool GroundVelocity(double& speedKt, double& trackDeg) const;

 private:
  std::array<TTrackPoint, kHistoryLength> History{};
  std::size_t Count = 0;
};

}  // namespace corvandel
