#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace corvandel {

// One prepared SQLite statement, finalized when it goes. Binding and reading by position (from 1
// for parameters, from 0 for result columns), as SQLite counts them.
class TSqliteStatement {
 public:
  TSqliteStatement() = default;
  // Prepares `sql` on `db`; Valid() tells whether that worked (the database's message says why not).
  TSqliteStatement(sqlite3* db, std::string_view sql);
  ~TSqliteStatement();
  TSqliteStatement(TSqliteStatement&& other) noexcept;
  TSqliteStatement& operator=(TSqliteStatement&& other) noexcept;
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  bool Valid() const { return Statement != nullptr; }

  void Bind(int index, std::int64_t value);
  void Bind(int index, double value);
  void Bind(int index, std::string_view text);
  void BindNull(int index);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  // Ready to run again; the bindings stay.
  void Reset();

  // The column's storage class (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL).
  int Type(int column) const;
  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;

 private:
  sqlite3_stmt* Statement = nullptr;
};

// Runs SQL text of one or more statements that return no rows; false with SQLite's message.
bool ExecuteSql(sqlite3* db, const char* sql, std::string& error);
// The first column of the first row of a statement as a number; `fallback` when there is no row or
// the statement fails.
std::int64_t QueryInt(sqlite3* db, const char* sql, std::int64_t fallback = 0);
// The same as a text.
std::string QueryText(sqlite3* db, const char* sql, const std::string& fallback = {});

}  // namespace corvandel
