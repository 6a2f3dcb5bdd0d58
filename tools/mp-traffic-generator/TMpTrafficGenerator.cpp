#include "TMpTrafficGenerator.h"

#include <cmath>
#include <numbers>

#include "multiplayer/MpCodec.h"

namespace corvandel::multiplayer {

namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;

void SetInt(TMpPositionMessage& message, std::uint32_t id, std::int32_t value) {
  for (TMpProperty& property : message.Properties)
    if (property.Id == id) property.Int = value;
}

}  // namespace

TMpTrafficGenerator::TMpTrafficGenerator(TMpTrafficSettings settings,
                                         const std::vector<std::vector<std::uint8_t>>& templates)
    : Settings(settings) {
  for (const auto& datagram : templates) {
    TMpPositionMessage message;
    std::string reason;
    if (DecodeMpDatagram(datagram.data(), datagram.size(), message, reason, true)) {
      // Pilots that chat all at once would only flood the message window.
      for (TMpProperty& property : message.Properties)
        if (property.Id == property::kChat) property.Text.clear();
      Templates.push_back(std::move(message));
    }
  }
}

std::string TMpTrafficGenerator::Callsign(int index) {
  std::string digits = std::to_string(index + 1);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "GEN" + digits.substr(digits.size() - 4);
}

std::int32_t TMpTrafficGenerator::Code(int index) {
  // 1000 upwards in octal.
  int octal = 01000 + index % 06000;
  std::int32_t code = 0;
  for (std::int32_t place = 1; octal > 0; octal /= 8, place *= 10)
    code += (octal % 8) * place;
  return code;
}

void TMpTrafficGenerator::Datagram(int index, double timeS, std::vector<std::uint8_t>& datagram) {
  Message = Templates[static_cast<std::size_t>(index) % Templates.size()];
  Message.Callsign = Callsign(index);
  Message.TimeS = 1000.0 + timeS;
  Message.LagS = 0.1;

  // A circle of its own: centre spread around the station, radius 2-7 NM, 120-250 kt, turning
  // left or right, level between 1,500 and 30,000 ft.
  const double spread = Settings.RadiusNm * 0.6;
  const double bearing = index * 137.508 * kRadPerDeg;  // the golden angle: evenly spread
  const double distanceNm = spread * std::sqrt((index % 97 + 0.5) / 97.0);
  const double circleNm = 2.0 + (index % 6);
  const double speedKt = 120.0 + (index * 13) % 131;
  const double altitudeFt = 1500.0 + (index * 977) % 28500;
  const bool clockwise = index % 2 == 0;
  const double latitudeDeg = Settings.CentreLatitudeDeg + distanceNm / 60.0 * std::cos(bearing);
  const double longitudeDeg = Settings.CentreLongitudeDeg + distanceNm / 60.0 * std::sin(bearing) /
                                                                std::cos(Settings.CentreLatitudeDeg * kRadPerDeg);
  const double angle = (clockwise ? 1.0 : -1.0) * speedKt / 3600.0 * timeS / circleNm + index;
  const double northNm = circleNm * std::cos(angle);
  const double eastNm = circleNm * std::sin(angle);
  const TGeodetic place{latitudeDeg + northNm / 60.0,
                        longitudeDeg + eastNm / 60.0 / std::cos(latitudeDeg * kRadPerDeg),
                        altitudeFt * kMetresPerFoot};
  const double headingDeg = std::fmod(angle / kRadPerDeg + (clockwise ? 90.0 : -90.0) + 720.0, 360.0);
  Message.PositionM = GeodeticToEcef(place);
  Message.Orientation = AngleAxisFromQuaternion(BodyOrientation(place.LatitudeDeg, place.LongitudeDeg, headingDeg, 0.0, 0.0));
  Message.LinearVelocity = {static_cast<float>(speedKt * kMetresPerNm / 3600.0), 0.0f, 0.0f};
  Message.AngularVelocity = {0.0f, 0.0f, 0.0f};

  SetInt(Message, property::kTransponderCode, Code(index));
  SetInt(Message, property::kTransponderAltitude, static_cast<std::int32_t>(std::lround(altitudeFt / 100.0) * 100));
  EncodeMpDatagram(Message, TMpEncoding::Packed, datagram);
}

}  // namespace corvandel::multiplayer
