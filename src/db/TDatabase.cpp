/*
 * Opens one SQLite connection per TDatabase, after mapping the alias to its file, and closes it in
 * the destructor. Construction is the only way to open, so a failed constructor leaves no
 * connection behind.
 */
#include "db/TDatabase.h"

#include "db/EDatabaseError.h"

#include <sqlite3.h>

#include <strings.h>
#include <cstdlib>
#include <filesystem>

namespace corvandel {

std::string TDatabase::ResolveDatabaseName(const std::string& name) {
  if (strcasecmp(name.c_str(), kInternAlias) == 0) {
    const char* file = std::getenv(kInternVariable);
    // An unset variable and an empty one both fall back to the default file.
    return file && *file ? std::string(file) : std::string(kInternDefaultFile);
  }
  return name;
}

TDatabase::TDatabase(const std::string& name) : FName(name), FFileName(ResolveDatabaseName(name)) {
  if (name.empty()) throw EDatabaseError("No database name given");
  std::error_code error;
  if (!std::filesystem::is_regular_file(FFileName, error)) {
    std::string what = "Database file '" + FFileName + "' does not exist";
    if (FFileName != name) what += " (database " + name + ")";
    throw EDatabaseError(what);
  }
  const int result = sqlite3_open_v2(FFileName.c_str(), &FHandle, SQLITE_OPEN_READWRITE, nullptr);
  if (result != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails, so its message is read from that
    // handle before it is closed.
    const std::string message = FHandle ? sqlite3_errmsg(FHandle) : sqlite3_errstr(result);
    sqlite3_close(FHandle);
    FHandle = nullptr;
    throw EDatabaseError(name + ": cannot open '" + FFileName + "'", {}, message);
  }
  sqlite3_extended_result_codes(FHandle, 1);
  // While another connection holds a lock, calls wait up to kBusyTimeoutMs before they fail.
  sqlite3_busy_timeout(FHandle, kBusyTimeoutMs);
}

TDatabase::~TDatabase() {
  sqlite3_close(FHandle);
}

std::string TDatabase::LastMessage() const {
  return FHandle ? sqlite3_errmsg(FHandle) : std::string();
}

}  // namespace corvandel
