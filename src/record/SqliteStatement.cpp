/*
 * Wraps one prepared SQLite statement so it is finalized exactly once. A failed prepare leaves the
 * handle null, and every method passes the handle straight to SQLite. The free helpers run scripts
 * or read a single value.
 */
#include "record/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

namespace corvandel {

TSqliteStatement::TSqliteStatement(sqlite3* db, std::string_view sql) {
  // Passing the size means the view needs no terminating NUL. Only the first statement of the text
  // is prepared. On failure the handle is finalized and nulled so that Valid() reports false.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &Statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(Statement);
    Statement = nullptr;
  }
}

TSqliteStatement::~TSqliteStatement() {
  sqlite3_finalize(Statement);
}

// The source is left empty, so its destructor finalizes nothing.
TSqliteStatement::TSqliteStatement(TSqliteStatement&& other) noexcept
    : Statement(std::exchange(other.Statement, nullptr)) {}

// A self-move is skipped. Otherwise the old statement is finalized before the other's is taken, so
// no statement is leaked or finalized twice.
TSqliteStatement& TSqliteStatement::operator=(TSqliteStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(Statement);
    Statement = std::exchange(other.Statement, nullptr);
  }
  return *this;
}

void TSqliteStatement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(Statement, index, value);
}

void TSqliteStatement::Bind(int index, double value) {
  sqlite3_bind_double(Statement, index, value);
}

void TSqliteStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end right after Bind.
  sqlite3_bind_text(Statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void TSqliteStatement::BindNull(int index) {
  sqlite3_bind_null(Statement, index);
}

int TSqliteStatement::Step() {
  return sqlite3_step(Statement);
}

void TSqliteStatement::Reset() {
  sqlite3_reset(Statement);
}

int TSqliteStatement::Type(int column) const {
  return sqlite3_column_type(Statement, column);
}

std::int64_t TSqliteStatement::Int(int column) const {
  return sqlite3_column_int64(Statement, column);
}

double TSqliteStatement::Real(int column) const {
  return sqlite3_column_double(Statement, column);
}

std::string TSqliteStatement::Text(int column) const {
  const auto* text = sqlite3_column_text(Statement, column);
  // An SQL NULL reads as an empty string, the same as empty text.
  if (text == nullptr) return {};
  // The byte count is read after sqlite3_column_text, so it matches the returned text, embedded
  // NULs included.
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(Statement, column)));
}

bool ExecuteSql(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  // SQLite allocates the message, so it is freed with sqlite3_free. SQLite's current error stands
  // in when no message was given.
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message != nullptr ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

std::int64_t QueryInt(sqlite3* db, const char* sql, std::int64_t fallback) {
  TSqliteStatement statement(db, sql);
  // Only the first row is read. The statement is finalized when the function returns.
  if (!statement.Valid() || statement.Step() != SQLITE_ROW) return fallback;
  return statement.Int(0);
}

std::string QueryText(sqlite3* db, const char* sql, const std::string& fallback) {
  TSqliteStatement statement(db, sql);
  if (!statement.Valid() || statement.Step() != SQLITE_ROW) return fallback;
  return statement.Text(0);
}

}  // namespace corvandel
