#include "multiplayer/MpCodec.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace corvandel::multiplayer {

namespace {

std::uint32_t LoadU32(const std::uint8_t* bytes) {
  return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

float LoadF32(const std::uint8_t* bytes) {
  return std::bit_cast<float>(LoadU32(bytes));
}

double LoadF64(const std::uint8_t* bytes) {
  const std::uint64_t high = LoadU32(bytes);
  return std::bit_cast<double>((high << 32) | LoadU32(bytes + 4));
}

void StoreU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void StoreF32(std::vector<std::uint8_t>& out, float value) {
  StoreU32(out, std::bit_cast<std::uint32_t>(value));
}

void StoreF64(std::vector<std::uint8_t>& out, double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  StoreU32(out, static_cast<std::uint32_t>(bits >> 32));
  StoreU32(out, static_cast<std::uint32_t>(bits));
}

void StoreText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t bytes) {
  const std::size_t used = text.size() < bytes ? text.size() : bytes - 1;
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(used));
  out.insert(out.end(), bytes - used, 0);
}

void LoadFloats(const std::uint8_t* bytes, std::array<float, 3>& values) {
  for (std::size_t i = 0; i < 3; ++i)
    values[i] = LoadF32(bytes + 4 * i);
}

bool AllFinite(const std::array<float, 3>& values) {
  return std::isfinite(values[0]) && std::isfinite(values[1]) && std::isfinite(values[2]);
}

double Length(const std::array<float, 3>& values) {
  return std::sqrt(double(values[0]) * values[0] + double(values[1]) * values[1] + double(values[2]) * values[2]);
}

std::string Hex(std::uint32_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text = "0x00000000";
  for (int i = 0; i < 8; ++i)
    text[9 - i] = kDigits[(value >> (4 * i)) & 0xf];
  return text;
}

// The 16-bit value of a one-word property, clamped to +-32767 as FlightGear clamps it. Rounded to
// the nearest step (FlightGear cuts toward zero): a value read from a packet goes out unchanged.
std::uint32_t ShortWord(std::uint32_t id, double value) {
  if (!(value == value)) value = 0.0;
  if (value > 32767.0) value = 32767.0;
  if (value < -32767.0) value = -32767.0;
  const auto packed = static_cast<std::int16_t>(std::lround(value));
  return (id << 16) | static_cast<std::uint16_t>(packed);
}

void ClearPropertyFields(TMpPositionMessage& message) {
  message.Transponder = TMpTransponder{};
  message.HasChat = false;
  message.Chat.clear();
  message.AtcFrequencyHz.clear();
  message.UnknownPropertyId = 0;
  message.Properties.clear();
}

// Walks a property list from `begin` to `end` of the datagram.
class TPropertyListReader {
 public:
  // `strictOriginal`: only what an old client's list can hold (v1 forms, known ids, no NaN); used
  // to find where such a list starts.
  TPropertyListReader(const std::uint8_t* data, std::size_t begin, std::size_t end, TMpPositionMessage& message,
                      bool keep, bool strictOriginal)
      : Data(data), At(begin), End(end), Message(message), Keep(keep), Strict(strictOriginal) {}

  // False with `reason` for a list that cannot be sound.
  bool Read(std::string& reason) {
    while (At < End) {
      if (End - At < 4) return Fail(reason, "the property list ends inside a word");
      const std::uint32_t word = LoadU32(Data + At);
      At += 4;
      const bool oneWord = (word & 0xffff0000u) != 0;
      const std::uint32_t id = oneWord ? word >> 16 : word;
      const TMpPropertyType* type = FindMpProperty(id);
      if (oneWord && Strict) return false;
      if (type == nullptr) {
        if (Strict) return false;
        // A one-word value is skipped whole; after any other the list cannot be followed.
        if (oneWord) continue;
        Message.UnknownPropertyId = id;
        return true;
      }
      TMpProperty property;
      property.Id = id;
      property.Kind = type->Kind;
      if (oneWord) {
        const auto value = static_cast<std::int16_t>(word & 0xffff);
        if (type->Kind == TMpValueKind::String) {
          if (value < 0) return Fail(reason, "property " + std::to_string(id) + ": negative string length");
          if (static_cast<std::size_t>(value) > kMaxPropertyTextBytes || static_cast<std::size_t>(value) > End - At)
            return Fail(reason, "property " + std::to_string(id) + ": string length " + std::to_string(value) +
                                    " runs past the end");
          property.Text.assign(reinterpret_cast<const char*>(Data + At), static_cast<std::size_t>(value));
          At += static_cast<std::size_t>(value);
        } else if (type->Kind == TMpValueKind::Float) {
          property.Float = static_cast<float>(value / double(type->Scale));
        } else {
          property.Int = value;
        }
      } else if (type->Kind == TMpValueKind::String) {
        if (End - At < 4) return Fail(reason, "property " + std::to_string(id) + ": string length runs past the end");
        std::uint32_t length = LoadU32(Data + At);
        At += 4;
        // Old clients cut long strings but kept their length: read what they sent.
        if (length > kMaxPropertyTextBytes) length = kMaxPropertyTextBytes;
        // A word per character, padded with zero words to a multiple of four characters.
        const std::size_t words = (length + 3) / 4 * 4;
        if (words > (End - At) / 4)
          return Fail(reason, "property " + std::to_string(id) + ": string length " + std::to_string(length) +
                                  " runs past the end");
        property.Text.resize(length);
        for (std::size_t i = 0; i < length; ++i)
          property.Text[i] = static_cast<char>(Data[At + 4 * i + 3]);
        At += 4 * words;
      } else {
        if (End - At < 4) return Fail(reason, "property " + std::to_string(id) + ": value runs past the end");
        const std::uint32_t value = LoadU32(Data + At);
        At += 4;
        if (type->Kind == TMpValueKind::Float) {
          property.Float = std::bit_cast<float>(value);
          if (Strict && !(property.Float == property.Float)) return false;
        } else {
          property.Int = static_cast<std::int32_t>(value);
        }
      }
      Take(property);
    }
    return true;
  }

 private:
  bool Fail(std::string& reason, std::string text) {
    if (!Strict) reason = std::move(text);
    return false;
  }

  void Take(TMpProperty& property) {
    TMpTransponder& transponder = Message.Transponder;
    switch (property.Id) {
      case property::kTransponderCode:
        transponder.Sent = true;
        transponder.Code = property.Int;
        break;
      case property::kTransponderAltitude:
        transponder.Sent = true;
        transponder.AltitudeFt = property.Int;
        break;
      case property::kTransponderIdent:
        transponder.Sent = true;
        transponder.Ident = property.Int != 0;
        break;
      case property::kTransponderMode:
        transponder.Sent = true;
        transponder.Mode = property.Int;
        break;
      case property::kTransponderGroundBit:
        transponder.Sent = true;
        transponder.GroundBit = property.Int != 0;
        break;
      case property::kTransponderAirspeed:
        transponder.Sent = true;
        transponder.AirspeedKt = property.Int;
        break;
      case property::kChat:
        Message.HasChat = true;
        Message.Chat = property.Text;
        break;
      case property::kAtcFrequency:
        Message.AtcFrequencyHz = property.Text;
        break;
      default:
        break;
    }
    if (Keep) Message.Properties.push_back(std::move(property));
  }

  const std::uint8_t* Data;
  std::size_t At;
  std::size_t End;
  TMpPositionMessage& Message;
  bool Keep;
  bool Strict;
};

bool SoundCallsign(const std::string& callsign) {
  if (callsign.empty()) return false;
  for (char c : callsign) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

}  // namespace

bool DecodeMpDatagram(const std::uint8_t* data, std::size_t size, TMpPositionMessage& message,
                      std::string& reason, bool keepProperties) {
  ClearPropertyFields(message);
  message.Callsign.clear();
  message.Unplaced = false;
  if (size < kHeaderBytes) {
    reason = "a datagram of " + std::to_string(size) + " bytes is shorter than the header";
    return false;
  }
  if (size > kMaxDatagramBytes) {
    reason = "a datagram of " + std::to_string(size) + " bytes is longer than the protocol's " +
             std::to_string(kMaxDatagramBytes);
    return false;
  }
  const std::uint32_t magic = LoadU32(data);
  if (magic != kMagic) {
    reason = "wrong magic " + Hex(magic);
    return false;
  }
  const std::uint32_t version = LoadU32(data + 4);
  if (version != kProtocolVersion) {
    reason = "protocol version " + Hex(version) + ", not 1.1";
    return false;
  }
  const std::uint32_t length = LoadU32(data + 12);
  if (length != size) {
    reason = "the length field says " + std::to_string(length) + " bytes, the datagram has " + std::to_string(size);
    return false;
  }
  const char* callsign = reinterpret_cast<const char*>(data + kCallsignOffset);
  message.Callsign.assign(callsign, strnlen(callsign, kMaxCallsignChars));
  if (!SoundCallsign(message.Callsign)) {
    reason = message.Callsign.empty() ? "an empty callsign" : "a callsign with characters that cannot be shown";
    message.Callsign.clear();
    return false;
  }
  const std::string from = "from " + message.Callsign + ": ";
  const std::uint32_t messageId = LoadU32(data + 8);
  if (messageId != kPositionMessageId) {
    reason = from + "message id " + std::to_string(messageId) + " is not a position message";
    return false;
  }
  if (size < kPropertiesOffset) {
    reason = from + "a position message of " + std::to_string(size) + " bytes is shorter than its motion block";
    return false;
  }
  // The low half of the range word; a non-zero high half comes from a client that does not set it.
  const std::uint32_t range = LoadU32(data + kRangeOffset);
  message.RangeNm = (range >> 16) == 0 ? static_cast<std::uint16_t>(range) : 0;
  message.ReplyPort = LoadU32(data + 20);

  const char* model = reinterpret_cast<const char*>(data + kModelOffset);
  message.Model.assign(model, strnlen(model, kModelBytes));
  for (char& c : message.Model) {
    if (c < ' ' || c > '~') c = '?';
  }
  message.TimeS = LoadF64(data + kTimeOffset);
  message.LagS = LoadF64(data + kLagOffset);
  for (std::size_t i = 0; i < 3; ++i)
    message.PositionM[i] = LoadF64(data + kPositionOffset + 8 * i);
  LoadFloats(data + kOrientationOffset, message.Orientation);
  LoadFloats(data + kLinearVelocityOffset, message.LinearVelocity);
  LoadFloats(data + kAngularVelocityOffset, message.AngularVelocity);
  LoadFloats(data + kLinearAccelerationOffset, message.LinearAcceleration);
  LoadFloats(data + kAngularAccelerationOffset, message.AngularAcceleration);
  if (!std::isfinite(message.TimeS) || !std::isfinite(message.LagS) || !std::isfinite(message.PositionM[0]) ||
      !std::isfinite(message.PositionM[1]) || !std::isfinite(message.PositionM[2]) ||
      !AllFinite(message.Orientation) || !AllFinite(message.LinearVelocity) || !AllFinite(message.AngularVelocity) ||
      !AllFinite(message.LinearAcceleration) || !AllFinite(message.AngularAcceleration)) {
    reason = from + "a value of the motion block is not a number";
    return false;
  }
  message.Place = EcefToGeodetic(message.PositionM);
  const double altitudeFt = message.Place.AltitudeM / kMetresPerFoot;
  if (std::abs(altitudeFt - kUnplacedAltitudeFt) < 1.0) {
    message.Unplaced = true;
    reason = from + "not placed yet (-9999 ft while its scenery loads)";
    return false;
  }
  if (!(altitudeFt >= kLowestAltitudeFt && altitudeFt <= kHighestAltitudeFt)) {
    reason = from + "an absurd position (" + std::to_string(std::llround(altitudeFt)) + " ft)";
    return false;
  }
  if (Length(message.LinearVelocity) > kFastestMps) {
    reason = from + "an absurd velocity";
    return false;
  }
  if (Length(message.Orientation) > 4.0 * 3.14159265358979) {
    reason = from + "an absurd orientation";
    return false;
  }

  const std::uint32_t pad = LoadU32(data + kPadOffset);
  if (pad == 0 || pad == kPackedPadMagic) {
    message.Encoding = pad == 0 ? TMpEncoding::Original : TMpEncoding::Packed;
    TPropertyListReader reader(data, kPropertiesOffset, size, message, keepProperties, false);
    std::string why;
    if (!reader.Read(why)) {
      reason = from + why;
      return false;
    }
    return true;
  }
  // An old client: its list starts at the pad on 32-bit builds, after it on 64-bit ones. Whichever
  // reads soundly is taken; when neither does, the position stands without properties.
  message.Encoding = TMpEncoding::Legacy32;
  std::string ignored;
  for (std::size_t begin : {kPadOffset, kPropertiesOffset}) {
    ClearPropertyFields(message);
    TPropertyListReader reader(data, begin, size, message, keepProperties, true);
    if (reader.Read(ignored)) return true;
  }
  ClearPropertyFields(message);
  return true;
}

std::size_t EncodeMpDatagram(const TMpPositionMessage& message, TMpEncoding encoding,
                             std::vector<std::uint8_t>& datagram) {
  const bool packed = encoding == TMpEncoding::Packed;
  datagram.clear();
  datagram.reserve(kMaxDatagramBytes);
  StoreU32(datagram, kMagic);
  StoreU32(datagram, kProtocolVersion);
  StoreU32(datagram, kPositionMessageId);
  StoreU32(datagram, 0);  // the length, once known
  StoreU32(datagram, message.RangeNm);
  StoreU32(datagram, message.ReplyPort);
  StoreText(datagram, message.Callsign, kCallsignBytes);
  StoreText(datagram, message.Model, kModelBytes);
  StoreF64(datagram, message.TimeS);
  StoreF64(datagram, message.LagS);
  for (double coordinate : message.PositionM)
    StoreF64(datagram, coordinate);
  for (const auto* vector : {&message.Orientation, &message.LinearVelocity, &message.AngularVelocity,
                             &message.LinearAcceleration, &message.AngularAcceleration}) {
    for (float value : *vector)
      StoreF32(datagram, value);
  }
  StoreU32(datagram, packed ? kPackedPadMagic : 0);

  std::size_t leftOut = 0;
  std::vector<std::uint8_t> item;
  for (const TMpProperty& property : message.Properties) {
    const TMpPropertyType* type = FindMpProperty(property.Id);
    if (type == nullptr || (type->PackedOnly && !packed)) {
      ++leftOut;
      continue;
    }
    item.clear();
    if (type->Kind == TMpValueKind::String) {
      const std::size_t length =
          property.Text.size() < kMaxPropertyTextBytes ? property.Text.size() : kMaxPropertyTextBytes - 1;
      if (packed && length > 0) {
        StoreU32(item, (property.Id << 16) | static_cast<std::uint32_t>(length));
        item.insert(item.end(), property.Text.begin(), property.Text.begin() + static_cast<std::ptrdiff_t>(length));
      } else {
        StoreU32(item, property.Id);
        StoreU32(item, static_cast<std::uint32_t>(length));
        for (std::size_t i = 0; i < (length + 3) / 4 * 4; ++i) {
          // A character per word, sign-extended as a signed byte, then zero words to a multiple of four.
          const auto c = i < length ? static_cast<std::int8_t>(property.Text[i]) : std::int8_t{0};
          StoreU32(item, static_cast<std::uint32_t>(static_cast<std::int32_t>(c)));
        }
      }
    } else if (packed && type->Packed != TMpPackedForm::AsIs) {
      const double value = type->Kind == TMpValueKind::Float ? double(property.Float) * type->Scale
                           : type->Kind == TMpValueKind::Bool ? (property.Int != 0 ? 1.0 : 0.0)
                                                               : double(property.Int);
      StoreU32(item, ShortWord(property.Id, value));
    } else {
      StoreU32(item, property.Id);
      if (type->Kind == TMpValueKind::Float)
        StoreF32(item, property.Float);
      else
        StoreU32(item, static_cast<std::uint32_t>(property.Int));
    }
    if (datagram.size() + item.size() > kMaxDatagramBytes) {
      leftOut += static_cast<std::size_t>(&message.Properties.back() - &property) + 1;
      break;
    }
    datagram.insert(datagram.end(), item.begin(), item.end());
  }
  const auto length = static_cast<std::uint32_t>(datagram.size());
  for (int i = 0; i < 4; ++i)
    datagram[12 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  return leftOut;
}

}  // namespace corvandel::multiplayer
