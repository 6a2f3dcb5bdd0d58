#pragma once

// Which properties the protocol knows, and how each one travels: the receiver cannot tell a value's
// length from the packet, so an id it does not know ends what it can read of a property list.

#include <cstdint>

namespace corvandel::multiplayer {

// What a property holds.
enum class TMpValueKind : std::uint8_t { Int, Bool, Float, String };

// How the packed (v2) encoding sends a value. The original (v1) encoding always sends the id word
// and a value word (strings: a length word and a word per character).
enum class TMpPackedForm : std::uint8_t {
  AsIs,        // id word, then the value word (strings: id and length in one word, then the bytes)
  Short,       // one word: id in the high 16 bits, the value as a signed 16-bit integer
  ShortFloat,  // one word like Short; the float times Scale, to the nearest step
};

struct TMpPropertyType {
  TMpValueKind Kind = TMpValueKind::Int;
  TMpPackedForm Packed = TMpPackedForm::AsIs;
  // For ShortFloat: the float is sent as value * Scale.
  float Scale = 1.0f;
  // Only in packets of protocol version 2 (the packed encoding); left out of v1 packets.
  bool PackedOnly = false;
};

// The type of property `id`, nullptr when the protocol has no such id.
const TMpPropertyType* FindMpProperty(std::uint32_t id);

}  // namespace corvandel::multiplayer
