// What reaches the stand-in simulator from outside: lines an operator types on its standard input,
// and request batches a client sends (writes and reads aimed at the offsets the simulator watches:
// weather, remove requests, messages, hot keys, version). The first input byte chooses: even =
// operator lines, odd = client batches. Whatever arrives, the simulator keeps a sound picture.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "corvandel-sim/SimAirportFile.h"
#include "corvandel-sim/TSimLineReader.h"
#include "corvandel-sim/TSimulator.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/WireBytes.h"
#include "simlink/TModuleEmulator.h"

namespace {

using namespace corvandel;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every aircraft alive is listed in exactly the slot it names, under a negative id of its own.
void CheckPicture(const TTrafficModel& model) {
  Check(model.Aircraft().size() <= 2u * TTrafficModel::kTableLength);
  std::set<std::int32_t> ids;
  for (const TSimAircraft& aircraft : model.Aircraft()) {
    Check(aircraft.Id < 0 && ids.insert(aircraft.Id).second);
    const TSimAircraft* listed = model.InSlot(aircraft.InGroundTable, aircraft.Slot);
    Check(listed != nullptr && listed->Id == aircraft.Id);
  }
}

// The offsets a client batch aims at, chosen by one input byte (plus a small shift).
constexpr std::uint32_t kTargets[] = {
    fsoffset::kWeather,
    fsoffset::kWeather + fsoffset::kWeatherStation,
    fsoffset::kRemoveAircraftId,
    fsoffset::kRemoveAircraftParam1,
    fsoffset::kRemoveAircraftParam2,
    fsoffset::kMessageText,
    fsoffset::kMessageControl,
    fsoffset::kHotKeySlots,
    fsoffset::kClientVersion,
    fsoffset::GroundTrafficEntry(0),
    fsoffset::kLatitude,
    0xFFF0,
};

void AppendU32(std::vector<std::uint8_t>& block, std::uint32_t value) {
  std::uint8_t bytes[4];
  wire::StoreU32(bytes, value);
  block.insert(block.end(), bytes, bytes + 4);
}

// Records of four header bytes (kind, target, shift, size) and, for writes, `size` data bytes.
// Kinds: 0 write, 1 read, 2 end of batch, 3 operator presses a key, 4 a second passes.
void ClientBatches(TModuleEmulator& emulator, TSimulator& simulator, const std::uint8_t* data,
                   std::size_t size) {
  std::vector<std::uint8_t> block;
  const auto send = [&] {
    if (block.empty()) return;
    AppendU32(block, fsuipc::kEndKind);
    Check(emulator.Execute(block.data(), block.size()) == fsuipc::kModuleSuccess);
    block.clear();
  };
  std::size_t pos = 0;
  while (pos + 4 <= size) {
    const std::uint8_t kind = data[pos] % 5;
    const std::uint32_t target = kTargets[data[pos + 1] % std::size(kTargets)];
    const std::uint32_t offset = target + static_cast<std::int8_t>(data[pos + 2]) % 16;
    std::uint32_t length = data[pos + 3];
    pos += 4;
    if (target == fsoffset::kWeather && length > 200) length = fsoffset::kWeatherSize;
    if (static_cast<std::uint64_t>(offset) + length > TModuleEmulator::kSpaceSize) length = 0;
    if (kind == 0) {
      const std::size_t available = std::min<std::size_t>(length, size - pos);
      AppendU32(block, fsuipc::kWriteKind);
      AppendU32(block, offset);
      AppendU32(block, length);
      block.insert(block.end(), data + pos, data + pos + available);
      block.insert(block.end(), length - available, 0);
      pos += available;
    } else if (kind == 1) {
      AppendU32(block, fsuipc::kReadKind);
      AppendU32(block, offset);
      AppendU32(block, length);
      AppendU32(block, 0);
      block.insert(block.end(), length, 0);
    } else if (kind == 2) {
      send();
    } else if (kind == 3) {
      simulator.HandleInputLine(data[pos - 3] % 2 == 0 ? "key 9" : "key 0");
    } else {
      simulator.Tick();
    }
    if (block.size() > fsuipc::kRequestLimit - 2048) send();
  }
  send();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TSimWorld world = [] {
    TSimWorld sample;
    std::string error;
    Check(LoadSimWorld(CORVANDEL_SAMPLE_AIRPORTS, sample, error));
    return sample;
  }();
  if (size == 0) return 0;
  TModuleEmulator emulator;
  TSimEventLog log([](const std::string& line) { Check(line.find('\n') == std::string::npos); });
  TSimSettings settings;
  settings.Seed = data[0];
  settings.AircraftCount = 20;
  settings.WarmUpSeconds = 0;
  TSimulator simulator(emulator, world, *world.FindAirport("EDDN"), settings, log);
  simulator.Start();
  if (data[0] % 2 == 0) {
    bool running = true;
    TSimLineReader reader(
        [&](std::string_view line) {
          if (running) running = simulator.HandleInputLine(line);
          simulator.Tick();
        },
        [] {});
    reader.Feed(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    reader.Finish();
  } else {
    ClientBatches(emulator, simulator, data + 1, size - 1);
  }
  CheckPicture(simulator.Model());
  return 0;
}
