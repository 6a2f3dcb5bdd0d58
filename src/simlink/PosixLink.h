#pragma once

// What the POSIX transport and the module server share: where the module's socket lives, the
// wire format of one message, and the peer check. POSIX only.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvandel::posixlink {

// Environment variables naming the runtime directory, in the order they are consulted.
inline constexpr const char* kRuntimeDirVariable = "CORVANDEL_RUNTIME_DIR";
inline constexpr const char* kXdgRuntimeDirVariable = "XDG_RUNTIME_DIR";

// On every new connection the module first says hello: a magic word (u32) and the 64-bit id of this
// module instance, new each time a module starts serving; a client that meets another id on a
// connection it makes again knows that the module it opened the link to is gone. Then, per message
// on the socket: message id (u32), name length (u32), the mapping name; the answer is the module's
// 32-bit result. All little-endian.
inline constexpr std::uint32_t kHelloMagic = 0x4C564443;  // "CDVL"
inline constexpr std::size_t kHelloSize = 12;
inline constexpr std::size_t kFrameHeaderSize = 8;
inline constexpr std::size_t kMaxNameLength = 64;
inline constexpr std::size_t kAnswerSize = 4;

// The per-user directory holding the module's socket: `explicitDir` when given, else
// $CORVANDEL_RUNTIME_DIR, else $XDG_RUNTIME_DIR, else <tmpBase>/corvandel-<uid>, which is created with
// mode 0700 when missing. The directory must belong to the user and be closed to everyone else;
// otherwise false with a reason in `error`.
bool ResolveRuntimeDir(const std::string& explicitDir, std::string& dir, std::string& error,
                       const std::string& tmpBase = "/tmp");

// The socket path of the module window of that class; empty when it would not fit a socket address
// or the class is not a plain name.
std::string SocketPath(const std::string& dir, const std::string& windowClass);

// User id of the process at the other end of a connected Unix-domain socket.
bool PeerUid(int fd, uid_t& uid);

// A mapping name the server will open: the client's prefix, printable, no '/', not too long.
bool IsMappingName(const std::string& name);

// The shared-memory object name of a mapping name.
std::string ShmName(const std::string& mappingName);

}  // namespace corvandel::posixlink
