/*
 * Finds and checks the per-user directory that holds the module's socket, and turns a window class
 * into a socket path inside it. It also learns the user id at the other end of a connection, and
 * checks a client's mapping name before it becomes a shared-memory object name. ResolveRuntimeDir
 * runs first, and its directory is what SocketPath builds on; the functions share no state.
 */
#include "simlink/PosixLink.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "simlink/FSUIPCProtocol.h"

namespace corvandel::posixlink {

namespace {

// The directory must be a directory of this user that nobody else may enter.
bool CheckPrivate(const struct stat& info, const std::string& dir, std::string& error) {
  if (!S_ISDIR(info.st_mode)) {
    error = dir + " is not a directory";
    return false;
  }
  if (info.st_uid != geteuid()) {
    error = dir + " belongs to another user";
    return false;
  }
  // 077 covers every group and other permission bit, so 0700 passes while 0750 or 0711 is refused.
  if ((info.st_mode & 077) != 0) {
    error = dir + " is open to other users (mode must be 0700)";
    return false;
  }
  return true;
}

}  // namespace

bool ResolveRuntimeDir(const std::string& explicitDir, std::string& dir, std::string& error,
                       const std::string& tmpBase) {
  error.clear();
  std::string chosen = explicitDir;
  // The loop stops at the first non-empty candidate; a variable that is unset or set to an empty
  // string leaves `chosen` empty, so the next one is consulted.
  for (const char* variable : {kRuntimeDirVariable, kXdgRuntimeDirVariable}) {
    if (!chosen.empty()) break;
    const char* value = std::getenv(variable);
    if (value != nullptr) chosen = value;
  }
  struct stat info {};
  if (!chosen.empty()) {
    // A given directory is looked up with stat, which follows a link, unlike the lstat of the
    // fallback below.
    if (stat(chosen.c_str(), &info) != 0) {
      error = chosen + ": " + std::strerror(errno);
      return false;
    }
    if (!CheckPrivate(info, chosen, error)) return false;
    dir = chosen;
    return true;
  }

  chosen = tmpBase + "/corvandel-" + std::to_string(geteuid());
  // EEXIST is accepted so a directory left from an earlier run is reused; its owner and mode are
  // still checked below.
  if (mkdir(chosen.c_str(), 0700) != 0 && errno != EEXIST) {
    error = chosen + ": " + std::strerror(errno);
    return false;
  }
  // Not followed: a link planted under the shared /tmp is refused like a foreign directory.
  if (lstat(chosen.c_str(), &info) != 0) {
    error = chosen + ": " + std::strerror(errno);
    return false;
  }
  if (!CheckPrivate(info, chosen, error)) return false;
  dir = chosen;
  return true;
}

std::string SocketPath(const std::string& dir, const std::string& windowClass) {
  if (windowClass.empty() || windowClass.find('/') != std::string::npos || windowClass == "." ||
      windowClass == "..") {
    return {};
  }
  std::string path = dir + "/" + windowClass;
  // sun_path must also hold the terminating NUL, hence >= rather than >.
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
  return path;
}

bool PeerUid(int fd, uid_t& uid) {
#if defined(SO_PEERCRED)
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
    return false;
  }
  uid = credentials.uid;
  return true;
#else
  gid_t gid;
  return getpeereid(fd, &uid, &gid) == 0;
#endif
}

bool IsMappingName(const std::string& name) {
  const std::string prefix = fsuipc::kMappingNamePrefix;
  // The prefix alone is refused: a name needs at least one character after it.
  if (name.size() > kMaxNameLength || name.compare(0, prefix.size(), prefix) != 0 ||
      name.size() == prefix.size()) {
    return false;
  }
  for (unsigned char c : name) {
    // Only bytes 0x21 through 0x7E other than '/' pass, so spaces, control characters and
    // non-ASCII bytes are refused.
    if (c <= ' ' || c >= 0x7F || c == '/') return false;
  }
  return true;
}

std::string ShmName(const std::string& mappingName) {
  // POSIX shared-memory object names start with a single slash, and IsMappingName already keeps
  // any other slash out.
  return "/" + mappingName;
}

}  // namespace corvandel::posixlink
