/*
 * Reads, parses and creates the relay's key file, with a Windows and a POSIX version of reading
 * and of exclusive writing behind the same helper signatures. LoadKeyFile reads and parses.
 * LoadOrCreateKeyFile does the same, but when the read reports a missing file it draws a fresh key
 * from RandomBytes and writes it with exclusive creation. If another process won that race, it
 * loads the file that process wrote. Key text goes through KeyToText and KeyFromText, the file
 * adding a line end.
 */
#include "simlink/RelayKeyFile.h"

#ifdef _WIN32
#include "simlink/Win32Api.h"
// After windows.h.
#include <sddl.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <cstdlib>

#include "simlink/RelayCrypto.h"

namespace corvandel::relay {

namespace {

// Reads take at most one byte more than this, in a single call.
constexpr std::size_t kLongestKeyFile = 256;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Either separator counts, so "a/b\c.key" gives "a/b", while a bare "relay.key" gives an empty
// string, meaning there is no folder to make.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The text a key file holds: the key and a line end.
std::string FileText(const TKey& key) {
  return KeyToText(key) + "\n";
}

bool ParseFile(const std::string& path, const std::string& text, TKey& key, std::string& error) {
  if (!KeyFromText(text, key)) {
    error = path + ": not a relay key (one line of 64 hexadecimal digits expected)";
    return false;
  }
  return true;
}

#ifdef _WIN32

// Security attributes whose access list names the current user alone (folders: inherited by what is
// made in them).
class TPrivateAttributes {
 public:
  // The first GetTokenInformation call only learns the needed size; any failure on the way leaves
  // Descriptor null, which IsValid reports.
  explicit TPrivateAttributes(bool folder) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    char* sid = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
      // SDDL for a protected access list, which takes no entries from its parent, with one entry
      // granting full access to the user's SID; OICI passes that entry on to files and folders
      // made inside.
      const std::string descriptor = std::string("D:P(A;") + (folder ? "OICI" : "") + ";FA;;;" + sid + ")";
      LocalFree(sid);
      ConvertStringSecurityDescriptorToSecurityDescriptorA(descriptor.c_str(), SDDL_REVISION_1, &Descriptor,
                                                           nullptr);
    }
    CloseHandle(token);
    Attributes.nLength = sizeof Attributes;
    Attributes.lpSecurityDescriptor = Descriptor;
    Attributes.bInheritHandle = FALSE;
  }
  ~TPrivateAttributes() {
    if (Descriptor != nullptr) LocalFree(Descriptor);
  }
  TPrivateAttributes(const TPrivateAttributes&) = delete;
  TPrivateAttributes& operator=(const TPrivateAttributes&) = delete;

  bool IsValid() const { return Descriptor != nullptr; }
  SECURITY_ATTRIBUTES* Get() { return &Attributes; }

 private:
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  SECURITY_ATTRIBUTES Attributes{};
};

std::string SystemError(DWORD error) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  // Trailing periods and line ends are stripped so the text reads well after "path: "; when no
  // text is left, the error number is used instead.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : message;
}

// Reads the file; `missing` tells that there is none.
bool ReadKeyFile(const std::string& path, std::string& text, bool& missing, std::string& error) {
  missing = false;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    // Only a missing file or folder counts as missing; any other failure, such as access denied,
    // is an ordinary error.
    missing = failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND;
    error = path + ": " + SystemError(failure);
    return false;
  }
  char buffer[kLongestKeyFile + 1];
  DWORD got = 0;
  // One read of up to kLongestKeyFile + 1 bytes; anything past that is not read.
  const BOOL read = ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  if (!read) {
    error = path + ": " + SystemError(GetLastError());
    return false;
  }
  text.assign(buffer, got);
  return true;
}

bool WriteNewKeyFile(const std::string& path, const std::string& text, bool& exists, std::string& error) {
  exists = false;
  TPrivateAttributes folderAttributes(true);
  TPrivateAttributes fileAttributes(false);
  if (!folderAttributes.IsValid() || !fileAttributes.IsValid()) {
    error = path + ": cannot make an access list for the current user";
    return false;
  }
  // The folders on the way; the last one is ours alone.
  const std::string folder = Folder(path);
  // The separator search starts at index 3, past a drive root, so for C:\Users\x\Corvandel the
  // steps are C:\Users, C:\Users\x, then the whole folder. Only the last step gets the private
  // access list, and folders that exist already are accepted as they are.
  for (std::size_t at = folder.find_first_of("/\\", 3); !folder.empty(); at = folder.find_first_of("/\\", at + 1)) {
    const std::string step = at == std::string::npos ? folder : folder.substr(0, at);
    const bool last = at == std::string::npos;
    if (!CreateDirectoryA(step.c_str(), last ? folderAttributes.Get() : nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      error = step + ": " + SystemError(GetLastError());
      return false;
    }
    if (last) break;
  }
  // CREATE_NEW fails when the file exists, and share mode 0 keeps others from opening it while it
  // is being written.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, fileAttributes.Get(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    exists = GetLastError() == ERROR_FILE_EXISTS;
    error = path + ": " + SystemError(GetLastError());
    return false;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size() && FlushFileBuffers(file);
  // The error is taken before CloseHandle, which could replace it.
  const DWORD failure = GetLastError();
  CloseHandle(file);
  if (!ok) {
    // A partly written key is removed, so the next start does not find a broken file.
    DeleteFileA(path.c_str());
    error = path + ": " + SystemError(failure);
    return false;
  }
  return true;
}

#else

std::string ModeText(mode_t mode) {
  char text[8];
  // Permission bits as four octal digits, for example 0644.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

bool ReadKeyFile(const std::string& path, std::string& text, bool& missing, std::string& error) {
  missing = false;
  // O_NOFOLLOW refuses a link as the last path part; O_NONBLOCK keeps the open from waiting when
  // the path is a FIFO, which fstat then refuses as not a plain file.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    missing = errno == ENOENT;
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // The checks run on the opened descriptor, so the file checked is the same file that is read.
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    error = path + ": " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = path + ": not a plain file";
    ok = false;
  } else if (info.st_uid != geteuid()) {
    error = path + ": belongs to another user";
    ok = false;
  } else if ((info.st_mode & 077) != 0) {
    error = path + ": other users may read it (mode " + ModeText(info.st_mode) +
            "); keep the key to yourself: chmod 600 " + path;
    ok = false;
  }
  if (ok) {
    char buffer[kLongestKeyFile + 1];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      error = path + ": " + std::strerror(errno);
      ok = false;
    } else {
      text.assign(buffer, static_cast<std::size_t>(got));
    }
  }
  close(fd);
  return ok;
}

// Makes the folders on the way; the last one is made closed to everyone else.
bool MakeFolders(const std::string& folder, std::string& error) {
  if (folder.empty()) return true;
  struct stat info {};
  // stat follows links, so a link to an existing folder is accepted as that folder.
  if (stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    error = folder + ": not a folder";
    return false;
  }
  // Parents are made first through recursion, so for "/a/b/c" it makes /a, then /a/b, then /a/b/c,
  // each one only if it is missing.
  if (!MakeFolders(Folder(folder), error)) return false;
  // EEXIST is accepted for a folder made meanwhile by another process; each folder made here is
  // requested with mode 0700.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool WriteNewKeyFile(const std::string& path, const std::string& text, bool& exists, std::string& error) {
  exists = false;
  if (!MakeFolders(Folder(path), error)) return false;
  // O_EXCL fails with EEXIST when the file already exists, which the caller takes as another start
  // having written a key first.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    exists = errno == EEXIST;
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // fchmod sets 0600 exactly, whatever the umask; fsync puts the key on disk before success is
  // reported.
  const bool ok = fchmod(fd, 0600) == 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                  fsync(fd) == 0;
  const int failure = errno;
  close(fd);
  if (!ok) {
    // On any failure the file is removed, so no empty or partial key file is left behind.
    unlink(path.c_str());
    error = path + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

#endif

}  // namespace

std::string DefaultKeyFile() {
#ifdef _WIN32
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || *local == '\0') return {};
  return std::string(local) + "\\Corvandel\\relay.key";
#else
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise HOME is used, then the
  // password entry of the effective user.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/corvandel/relay.key";
  const char* home = std::getenv("HOME");
  std::string folder = home != nullptr ? home : "";
  if (folder.empty()) {
    const passwd* user = getpwuid(geteuid());
    if (user != nullptr && user->pw_dir != nullptr) folder = user->pw_dir;
  }
  if (folder.empty()) return {};
  return folder + "/.config/corvandel/relay.key";
#endif
}

std::string KeyToText(const TKey& key) {
  // Lower-case digits, high nibble first: the byte 0x3a becomes "3a".
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * key.size());
  for (std::uint8_t byte : key) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

bool KeyFromText(std::string_view text, TKey& key) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  // After trimming, exactly two digits must remain for each key byte; 64 digits with blanks or a
  // line end around them pass, while 63 or 65 digits fail.
  if (text.size() != 2 * key.size()) return false;
  // The digits are parsed into a local copy, so `key` is left untouched when a later digit is bad.
  TKey parsed{};
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    parsed[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  key = parsed;
  return true;
}

bool LoadKeyFile(const std::string& path, TKey& key, std::string& error) {
  std::string text;
  bool missing = false;
  // Unlike in LoadOrCreateKeyFile, a missing file here is an ordinary error.
  if (!ReadKeyFile(path, text, missing, error)) return false;
  return ParseFile(path, text, key, error);
}

bool LoadOrCreateKeyFile(const std::string& path, TKey& key, bool& created, std::string& error) {
  created = false;
  if (path.empty()) {
    error = "no place for the key file (give one with --key-file)";
    return false;
  }
  std::string text;
  bool missing = false;
  if (ReadKeyFile(path, text, missing, error)) return ParseFile(path, text, key, error);
  // Any read failure other than a missing file, such as the wrong owner or mode, is returned as it
  // is, and no new key is made.
  if (!missing) return false;

  TKey made{};
  if (!RandomBytes(made.data(), made.size())) {
    error = "no random bytes for a new key";
    return false;
  }
  bool exists = false;
  if (!WriteNewKeyFile(path, FileText(made), exists, error)) {
    // Another start made it meanwhile: use that one.
    return exists && LoadKeyFile(path, key, error);
  }
  key = made;
  // The local copy is zeroed once it has been handed over.
  made.fill(0);
  created = true;
  return true;
}

}  // namespace corvandel::relay
