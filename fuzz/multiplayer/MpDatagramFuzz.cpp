// Any datagram reaches the multiplayer decoder. Whatever arrives: a position it takes lies on or
// near the earth with a sound callsign, its strings within the protocol's limits; the pilots' table
// takes it and makes finite motion of it; and what was read, written again in either encoding,
// reads back to the same position.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "multiplayer/MpCodec.h"
#include "multiplayer/MpText.h"
#include "multiplayer/TMpPilotTable.h"

namespace {

using namespace corvandel::multiplayer;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckMessage(const TMpPositionMessage& message) {
  Check(!message.Callsign.empty() && message.Callsign.size() <= kMaxCallsignChars);
  for (char c : message.Callsign)
    Check(c > ' ' && c <= '~');
  Check(message.Model.size() <= kModelBytes);
  Check(std::abs(message.Place.LatitudeDeg) <= 90.0 && std::abs(message.Place.LongitudeDeg) <= 180.0);
  const double altitudeFt = message.Place.AltitudeM / kMetresPerFoot;
  Check(altitudeFt >= kLowestAltitudeFt && altitudeFt <= kHighestAltitudeFt);
  Check(message.Chat.size() <= kMaxPropertyTextBytes && message.AtcFrequencyHz.size() <= kMaxPropertyTextBytes);
  for (const TMpProperty& property : message.Properties) {
    Check(FindMpProperty(property.Id) != nullptr);
    Check(property.Text.size() <= kMaxPropertyTextBytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMpPositionMessage message;
  std::string reason;
  if (!DecodeMpDatagram(data, size, message, reason, true)) {
    Check(!reason.empty() && reason.find('\n') == std::string::npos);
    return 0;
  }
  CheckMessage(message);
  TMpPositionMessage known;
  Check(DecodeMpDatagram(data, size, known, reason, false));
  Check(known.Chat == message.Chat && known.Transponder.Code == message.Transponder.Code);

  TMpPilotTable pilots;
  TMpChatLine line;
  const auto now = TMpClock::time_point{} + std::chrono::hours(1);
  pilots.Take(message, now, line);
  const TMpPilot* pilot = pilots.Find(message.Callsign);
  Check(pilot != nullptr);
  Check(std::isfinite(pilot->Motion.GroundSpeedKt) && std::isfinite(pilot->Motion.VerticalSpeedFpm));
  Check(pilot->Motion.HeadingDeg >= 0.0 && pilot->Motion.HeadingDeg < 360.0);
  Check(pilot->Motion.TrackDeg >= 0.0 && pilot->Motion.TrackDeg < 360.0);
  Check(ShowableText(line.Text) == line.Text);
  std::vector<std::string> gone;
  pilots.Expire(now + TMpPilotTable::kSilentFor, gone);
  Check(gone.size() == 1 && pilots.Size() == 0);

  for (TMpEncoding encoding : {TMpEncoding::Packed, TMpEncoding::Original}) {
    std::vector<std::uint8_t> again;
    EncodeMpDatagram(message, encoding, again);
    Check(again.size() <= kMaxDatagramBytes);
    TMpPositionMessage back;
    Check(DecodeMpDatagram(again.data(), again.size(), back, reason, true));
    Check(back.Callsign == message.Callsign && back.PositionM == message.PositionM);
  }
  return 0;
}
