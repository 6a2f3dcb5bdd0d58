#pragma once

// The module's inter-process protocol: request block layout, limits, names, time-outs and the
// result codes the client reports. The block is written and read as little-endian bytes
// (simlink/WireBytes.h).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvandel {

// Values that callers read in place (versions, counts) arrive little-endian from the module.
static_assert(std::endian::native == std::endian::little, "the simulator link expects a little-endian host");

namespace fsuipc {

// The shared request block and the part of it a batch may use (terminator included).
inline constexpr std::size_t kBlockSize = 0x8000;
inline constexpr std::size_t kRequestLimit = 0x7F00;

// Record kinds and header sizes; every header field is a 32-bit little-endian word.
inline constexpr std::uint32_t kEndKind = 0;
inline constexpr std::uint32_t kReadKind = 1;
inline constexpr std::uint32_t kWriteKind = 2;
inline constexpr std::size_t kReadHeaderSize = 16;   // kind, offset, size, destination
inline constexpr std::size_t kWriteHeaderSize = 12;  // kind, offset, size
inline constexpr std::size_t kTerminatorSize = 4;
inline constexpr std::size_t kKindField = 0;
inline constexpr std::size_t kOffsetField = 4;
inline constexpr std::size_t kSizeField = 8;
inline constexpr std::size_t kDestinationField = 12;

// The module's offset space: offsets and sizes of one request stay inside it.
inline constexpr std::size_t kOffsetSpaceSize = 0x10000;

// Window classes of the module, in the order the client looks for them, and the message name.
inline constexpr const char* kModuleWindowClass = "UIPCMAIN";
inline constexpr const char* kFallbackWindowClass = "FS98MAIN";
inline constexpr const char* kMessageName = "FsasmLib:IPC";
// Mapping names: "FsasmLib:IPC:" + process id + ":" + sequence number, upper-case hexadecimal.
inline constexpr const char* kMappingNamePrefix = "FsasmLib:IPC:";

// Sending one batch.
inline constexpr std::uint32_t kSendTimeoutMs = 2000;
inline constexpr int kSendAttempts = 9;
inline constexpr std::uint32_t kRetrySleepMs = 100;
inline constexpr std::uint32_t kModuleSuccess = 1;  // the module's message result for an executed block

// Opening: client version, version loop and the checks on what the module reports.
inline constexpr std::uint32_t kLibVersion = 1004;
inline constexpr int kVersionPasses = 5;
inline constexpr std::uint32_t kVersionSleepMs = 100;
inline constexpr std::uint32_t kMinimumModuleVersion = 0x19980005;
inline constexpr std::uint32_t kSimulatorSignature = 0xFADE;  // high word of the simulator version word

// Result codes of Open, Read, Write and Process.
inline constexpr std::uint32_t kCodeOk = 0;
inline constexpr std::uint32_t kCodeAlreadyOpen = 1;
inline constexpr std::uint32_t kCodeNoModule = 2;
inline constexpr std::uint32_t kCodeRegisterMessage = 3;
inline constexpr std::uint32_t kCodeAtom = 4;
inline constexpr std::uint32_t kCodeMapping = 5;
inline constexpr std::uint32_t kCodeMapView = 6;
inline constexpr std::uint32_t kCodeWrongModuleVersion = 7;
inline constexpr std::uint32_t kCodeWrongSimulatorVersion = 8;
inline constexpr std::uint32_t kCodeNotOpen = 9;
inline constexpr std::uint32_t kCodeNothingQueued = 10;
inline constexpr std::uint32_t kCodeSendTimedOut = 11;
inline constexpr std::uint32_t kCodeSendFailed = 12;
inline constexpr std::uint32_t kCodeModuleRefused = 13;
inline constexpr std::uint32_t kCodeWrongModuleVersionFS98 = 14;
inline constexpr std::uint32_t kCodeRequestTooLarge = 15;

// A short English name of a result code ("NotOpen"), for logs and test output.
const char* CodeName(std::uint32_t code);

// "FsasmLib:IPC:<pid>:<sequence>" with upper-case hexadecimal numbers and no leading zeros.
std::string MappingName(std::uint32_t processId, std::uint32_t sequence);

// The identifier a transport without a window system hands out for a registered message name;
// stable for a name, in the range 0xC000..0xFFFF like registered window messages.
std::uint32_t RegisteredMessageId(const std::string& name);

}  // namespace fsuipc
}  // namespace corvandel
