// A recording file from outside, whatever its bytes: the reader refuses it with a message naming the
// file, or reads every poll of it with every value in its range; a replay of what it read serves a
// client without fault, and removals act on it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "corvandel-sim/TReplay.h"
#include "record/TLinkSampler.h"
#include "record/TRecordingReader.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/WireFormat.h"

namespace {

using namespace corvandel;

void Check(bool condition) {
  if (!condition) std::abort();
}

// A file of our own per process; the database's side files go with it.
const std::string& FuzzFile() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("corvandel-recording-fuzz-" + std::to_string(getpid()) + ".sqlite"))
                                      .string();
  return path;
}

void RemoveFiles() {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::remove((FuzzFile() + suffix).c_str());
}

void CheckWorld(const TWorldSnapshot& world) {
  Check(world.SecondsOfDay >= 0 && world.SecondsOfDay < 86400);
  Check(world.Own.Airline.size() <= 24 && world.Own.FlightNumber.size() <= 12);
  for (const TTrafficTable* table : {&world.Ground, &world.Airborne}) {
    for (const TTrafficListing& listing : *table) {
      if (listing.Entry.Id == 0) continue;
      Check(listing.Entry.ATCId.size() <= 15);
      Check(listing.Supplement.Departure.size() <= 4 && listing.Supplement.Destination.size() <= 4);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RemoveFiles();
  {
    std::ofstream out(FuzzFile(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TRecordingReader reader;
  std::string error;
  if (!reader.Open(FuzzFile(), error)) {
    Check(error.find(FuzzFile()) != std::string::npos);
    RemoveFiles();
    return 0;
  }
  Check(!reader.Polls().empty());
  TRecordedPoll poll;
  for (std::size_t i = 0; i < reader.Polls().size() && i < 64; ++i) {
    if (reader.ReadPoll(i, poll, error)) CheckWorld(poll.World);
  }

  TModuleEmulator emulator;
  TSimEventLog log([](const std::string& line) { Check(line.find('\n') == std::string::npos); });
  TReplaySettings settings;
  settings.Speed = TReplay::kMaxSpeed;
  TReplay replay(emulator, reader, settings, log);
  if (replay.Start(0, error)) {
    TLoopbackTransport transport(emulator);
    TFSUIPC link(transport);
    Check(link.Open(0) == fsuipc::kCodeOk);
    link.RegisterHotKey('9');
    TLinkSampler sampler(link, "EDDN");
    for (std::int64_t now = 0; now <= 4000 && !replay.Finished(); now += 1000) {
      if (!replay.Advance(now, error)) break;
      Check(sampler.Sample(poll));
      CheckWorld(poll.World);
      const TTrafficListing& first = replay.Current().World.Ground[0];
      if (first.Entry.Id != 0) {
        wire::QueueRemoveRequest(link, first.Entry.Id);
        Check(link.Process());
      }
    }
  }
  reader.Close();
  RemoveFiles();
  return 0;
}
