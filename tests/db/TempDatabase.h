#pragma once

#include "db/TQuery.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace corvandel {

// A fresh SQLite file in its own temporary folder, removed again at the end. An empty file is a
// valid empty database, so the layer under test creates the tables itself.
class TTempDatabase {
 public:
  TTempDatabase() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvandel-db-XXXXXX").string();
    Folder = mkdtemp(pattern.data());
    File = (std::filesystem::path(Folder) / "INTERN.db").string();
    std::ofstream(File).flush();
  }
  ~TTempDatabase() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }
  TTempDatabase(const TTempDatabase&) = delete;
  TTempDatabase& operator=(const TTempDatabase&) = delete;

  // Runs statements without a result set.
  void Exec(const std::string& sql) const {
    TQuery query;
    query.SetDatabaseName(File);
    query.SetSQL(sql);
    query.ExecSQL();
  }

  std::string Folder;
  std::string File;
};

// Points the alias "INTERN" at a file for the lifetime of the guard.
class TInternAlias {
 public:
  explicit TInternAlias(const std::string& file) {
    if (const char* old = std::getenv("CORVANDEL_INTERN")) Previous = old, HadPrevious = true;
    setenv("CORVANDEL_INTERN", file.c_str(), 1);
  }
  ~TInternAlias() {
    if (HadPrevious) {
      setenv("CORVANDEL_INTERN", Previous.c_str(), 1);
    } else {
      unsetenv("CORVANDEL_INTERN");
    }
  }
  TInternAlias(const TInternAlias&) = delete;
  TInternAlias& operator=(const TInternAlias&) = delete;

 private:
  std::string Previous;
  bool HadPrevious = false;
};

}  // namespace corvandel
