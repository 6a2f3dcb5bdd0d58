#pragma once

#include <string>

struct sqlite3;

namespace corvandel {

// One open connection to an SQLite database, found by its database name: the alias "INTERN"
// (any letter case) is the file named by the environment variable CORVANDEL_INTERN, else
// "INTERN.db" in the working directory; any other name is the path of an SQLite file. The file
// must exist: it is opened for reading and writing and never created.
class TDatabase {
 public:
  static constexpr const char* kInternAlias = "INTERN";
  static constexpr const char* kInternVariable = "CORVANDEL_INTERN";
  static constexpr const char* kInternDefaultFile = "INTERN.db";
  static constexpr int kBusyTimeoutMs = 5000;

  // The file a database name stands for.
  static std::string ResolveDatabaseName(const std::string& name);

  // Opens the database; throws EDatabaseError when the name is empty or the file is missing or
  // cannot be opened.
  explicit TDatabase(const std::string& name);
  ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  sqlite3* Handle() const { return FHandle; }
  const std::string& Name() const { return FName; }
  const std::string& FileName() const { return FFileName; }
  // The database's message for its last failure.
  std::string LastMessage() const;

 private:
  std::string FName;
  std::string FFileName;
  sqlite3* FHandle = nullptr;
};

}  // namespace corvandel
