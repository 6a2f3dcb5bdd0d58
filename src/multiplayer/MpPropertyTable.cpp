#include "multiplayer/MpPropertyTable.h"

#include <array>
#include <cstddef>

namespace corvandel::multiplayer {

namespace {

using K = TMpValueKind;
using P = TMpPackedForm;

// The distinct ways a property travels; the table below refers to them by position.
constexpr std::array<TMpPropertyType, 11> kTypes = {{
    {K::Int, P::Short, 1.0f, true},           // 0: the protocol version
    {K::Float, P::ShortFloat, 32767.0f},      // 1: -1 .. 1
    {K::Float, P::ShortFloat, 10.0f},         // 2: tenths
    {K::Float, P::ShortFloat, 1000.0f},       // 3: thousandths
    {K::Float, P::ShortFloat, 10000.0f},      // 4: ten-thousandths
    {K::Float, P::AsIs},                      // 5
    {K::Int, P::AsIs},                        // 6
    {K::Int, P::Short},                       // 7
    {K::Bool, P::AsIs},                       // 8 (also the blocks of 31 packed flags)
    {K::Bool, P::Short},                      // 9
    {K::String, P::AsIs},                     // 10
}};

struct TIdRange {
  std::uint16_t First;
  std::uint16_t Last;
  std::uint8_t Type;
};

// Every id of FlightGear's multiplayer property table (2020.3, unchanged since), by range.
constexpr TIdRange kRanges[] = {
    {10, 10, 0},
    {100, 107, 1}, {108, 108, 10}, {109, 112, 1}, {120, 120, 7},
    {200, 201, 1}, {210, 211, 1}, {220, 221, 1}, {230, 231, 1}, {240, 241, 1},
    {300, 302, 2}, {310, 312, 2}, {320, 322, 2}, {330, 332, 2}, {340, 342, 2},
    {350, 352, 2}, {360, 362, 2}, {370, 372, 2}, {380, 382, 2}, {390, 392, 2},
    {800, 801, 2}, {810, 813, 3}, {820, 823, 3}, {830, 831, 3},
    {900, 903, 5}, {904, 904, 8}, {905, 905, 10}, {906, 909, 5},
    {930, 930, 8}, {931, 931, 5}, {932, 932, 8}, {933, 935, 5},
    {1001, 1004, 4}, {1005, 1005, 3}, {1006, 1006, 9},
    {1100, 1100, 6}, {1101, 1101, 10},
    {1200, 1200, 10}, {1201, 1201, 7},
    {1300, 1300, 7},
    {1400, 1400, 10},
    {1500, 1500, 7}, {1501, 1501, 6}, {1502, 1502, 9}, {1503, 1503, 7}, {1504, 1504, 9}, {1505, 1505, 7},
    {10001, 10002, 10},
    {10100, 10119, 10},
    {10200, 10239, 5},
    {10300, 10319, 6},
    {10500, 10579, 7},
    {11000, 11030, 8}, {11040, 11070, 8}, {11080, 11110, 8},
    {11990, 11990, 7},
    {12000, 12029, 10},
    {12200, 12229, 7},
    {13000, 13000, 7}, {13001, 13001, 6}, {13002, 13002, 7},
};

constexpr std::size_t kIdLimit = 13003;
constexpr std::uint8_t kUnknown = 0xff;

// Id to type position, for a lookup per property without a search.
struct TIdIndex {
  std::array<std::uint8_t, kIdLimit> TypeOf{};
  TIdIndex() {
    TypeOf.fill(kUnknown);
    for (const TIdRange& range : kRanges)
      for (std::size_t id = range.First; id <= range.Last; ++id)
        TypeOf[id] = range.Type;
  }
};

const TIdIndex& Index() {
  static const TIdIndex index;
  return index;
}

}  // namespace

const TMpPropertyType* FindMpProperty(std::uint32_t id) {
  if (id >= kIdLimit) return nullptr;
  const std::uint8_t type = Index().TypeOf[id];
  return type == kUnknown ? nullptr : &kTypes[type];
}

}  // namespace corvandel::multiplayer
