/*
 * Gives result codes readable names, builds the names of the shared mappings and derives
 * registered message identifiers from a name.
 */
#include "simlink/FSUIPCProtocol.h"

#include <cstdio>

namespace corvandel::fsuipc {

const char* CodeName(std::uint32_t code) {
  static constexpr const char* kNames[] = {"Ok",
                                           "AlreadyOpen",
                                           "NoModule",
                                           "RegisterMessage",
                                           "Atom",
                                           "Mapping",
                                           "MapView",
                                           "WrongModuleVersion",
                                           "WrongSimulatorVersion",
                                           "NotOpen",
                                           "NothingQueued",
                                           "SendTimedOut",
                                           "SendFailed",
                                           "ModuleRefused",
                                           "WrongModuleVersionFS98",
                                           "RequestTooLarge"};
  // The result code indexes the table directly, so the names must stay in the order of the kCode
  // constants, 0 to 15. Any code from 16 upward reads "Unknown".
  return code < std::size(kNames) ? kNames[code] : "Unknown";
}

// For example, process id 1234 and sequence 1 give the prefix followed by "4D2:1".
std::string MappingName(std::uint32_t processId, std::uint32_t sequence) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%X:%X", kMappingNamePrefix, static_cast<unsigned>(processId),
                static_cast<unsigned>(sequence));
  return name;
}

std::uint32_t RegisteredMessageId(const std::string& name) {
  // FNV-1a folded into the 0x4000 identifiers above 0xC000.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) {
    hash = (hash ^ c) * 16777619u;
  }
  // Masking keeps 14 bits, so adding 0xC000 gives at most 0xFFFF.
  return 0xC000u + (hash & 0x3FFFu);
}

}  // namespace corvandel::fsuipc
