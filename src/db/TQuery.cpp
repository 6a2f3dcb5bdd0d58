// Runs SQL on a named database through TQuery. Each Open or ExecSQL opens its own TDatabase
// connection, prepares exactly one statement in a TStatement, binds the stored named and
// positional parameters, and closes both before returning. Open first copies the whole result into
// memory, and its TFields read from those cached rows at the cursor FCurrent through CurrentValue.
// Changing the database name or SQL, closing, or opening again destroys the fields, so TField
// references must not be kept across those calls.
#define SQLITE_ENABLE_COLUMN_METADATA 1
#include "db/TQuery.h"

#include "db/EDatabaseError.h"
#include "db/TDatabase.h"

#include <sqlite3.h>

#include <strings.h>
#include <set>

namespace corvandel {
namespace {

// A null value with static lifetime, which CurrentValue hands out when there is no current row, so
// the reference it returns stays valid.
const TDbValue kNoValue;

// A prepared statement that finalizes itself.
class TStatement {
 public:
  TStatement(TDatabase& database, const std::string& sql) : FDatabase(database), FSql(sql) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(database.Handle(), sql.c_str(), static_cast<int>(sql.size()), &FHandle, &tail) !=
        SQLITE_OK) {
      Fail("Invalid SQL");
    }
    // Prepare succeeds without a statement for a text that is empty or holds only blanks or
    // comments.
    if (!FHandle) throw EDatabaseError(database.Name() + ": the SQL text holds no statement", sql);
    // A second statement would be silently dropped; refuse the text instead.
    sqlite3_stmt* next = nullptr;
    const char* end = sql.c_str() + sql.size();
    const int rest =
        sqlite3_prepare_v2(database.Handle(), tail, static_cast<int>(end - tail), &next, nullptr);
    sqlite3_finalize(next);
    // Trailing blanks or comments after the first statement prepare to no statement and pass. A
    // further statement, or a rest that fails to prepare, makes the whole text refused.
    if (rest != SQLITE_OK || next) {
      sqlite3_finalize(FHandle);
      throw EDatabaseError(database.Name() + ": the SQL text holds more than one statement", sql);
    }
  }
  ~TStatement() { sqlite3_finalize(FHandle); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  sqlite3_stmt* Handle() const { return FHandle; }

  [[noreturn]] void Fail(const std::string& what) const {
    throw EDatabaseError(FDatabase.Name() + ": " + what, FSql, FDatabase.LastMessage());
  }

  // Positions count from 1. SQLITE_TRANSIENT makes SQLite copy the text or blob, so the value need
  // not outlive the call.
  void Bind(int position, const TDbValue& value) {
    int result = SQLITE_OK;
    switch (value.Kind()) {
      case TDbValue::kNull:
        result = sqlite3_bind_null(FHandle, position);
        break;
      case TDbValue::kInteger:
        result = sqlite3_bind_int64(FHandle, position, value.Integer());
        break;
      case TDbValue::kFloat:
        result = sqlite3_bind_double(FHandle, position, value.Float());
        break;
      case TDbValue::kText:
        result = sqlite3_bind_text64(FHandle, position, value.Text().data(), value.Text().size(),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      case TDbValue::kBlob:
        result = sqlite3_bind_blob64(FHandle, position, value.Blob().data(), value.Blob().size(),
                                     SQLITE_TRANSIENT);
        break;
    }
    if (result != SQLITE_OK) Fail("cannot bind parameter " + std::to_string(position));
  }

  // Steps once; true while there is a row.
  bool Step() {
    const int result = sqlite3_step(FHandle);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    // Any result other than a row or the end, such as a lock still held after the busy timeout or
    // a constraint failure, throws with the database's message.
    Fail("Statement failed");
  }

 private:
  TDatabase& FDatabase;
  // Held by reference, so the SQL string must outlive the statement; the TQuery member FSQL does
  // so in Open and ExecSQL.
  const std::string& FSql;
  sqlite3_stmt* FHandle = nullptr;
};

TDbValue ColumnValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return TDbValue(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
      return TDbValue(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      // The length comes from sqlite3_column_bytes, read after the text, so a text holding a NUL
      // byte is kept whole.
      return TDbValue(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      return TDbValue(TDbValue::TBytes(data, data + sqlite3_column_bytes(statement, column)));
    }
    default:
      return TDbValue();
  }
}

// The declared kind of a result column; an INTEGER PRIMARY KEY declared AUTOINCREMENT is ftAutoInc.
TFieldType DeclaredKind(sqlite3* database, sqlite3_stmt* statement, int column) {
  const char* declared = sqlite3_column_decltype(statement, column);
  // Columns computed from expressions have no declared type; ftUnknown lets TField::DataType take
  // the kind from the value.
  if (!declared) return ftUnknown;
  TFieldType type = FieldTypeFromDeclared(declared);
  const char* schema = sqlite3_column_database_name(statement, column);
  const char* table = sqlite3_column_table_name(statement, column);
  const char* origin = sqlite3_column_origin_name(statement, column);
  if (type == ftInteger && schema && table && origin) {
    int notNull = 0, primaryKey = 0, autoIncrement = 0;
    if (sqlite3_table_column_metadata(database, schema, table, origin, nullptr, nullptr, &notNull,
                                      &primaryKey, &autoIncrement) == SQLITE_OK &&
        autoIncrement) {
      type = ftAutoInc;
    }
  }
  return type;
}

}  // namespace

void TQuery::SetDatabaseName(const std::string& name) {
  if (name == FDatabaseName) return;
  Close();
  FDatabaseName = name;
}

void TQuery::SetSQL(const std::string& sql) {
  Close();
  // Parameters survive setting the same text again but are cleared by new text, so SetParam has to
  // follow SetSQL, as FindFirstMatch does.
  if (sql != FSQL) ClearParams();
  FSQL = sql;
}

void TQuery::SetParam(const std::string& name, TDbValue value) {
  FNamedParams[name] = std::move(value);
}

void TQuery::SetParam(int position, TDbValue value) {
  FPositionalParams[position] = std::move(value);
}

void TQuery::ClearParams() {
  FNamedParams.clear();
  FPositionalParams.clear();
}

namespace {

// Binds every given parameter and checks that none of the statement's is left out.
template <typename TStatementT>
void BindParams(TStatementT& statement, const std::string& databaseName, const std::string& sql,
                const std::map<std::string, TDbValue>& named, const std::map<int, TDbValue>& positional) {
  sqlite3_stmt* handle = statement.Handle();
  const int count = sqlite3_bind_parameter_count(handle);
  std::set<int> bound;
  for (const auto& [name, value] : named) {
    int position = sqlite3_bind_parameter_index(handle, name.c_str());
    // A name given without its prefix is tried with ":", "@" and "$" in turn, so
    // "moxSearchPattern" finds ":moxSearchPattern".
    for (const char* prefix : {":", "@", "$"}) {
      if (position == 0) position = sqlite3_bind_parameter_index(handle, (prefix + name).c_str());
    }
    if (position == 0) throw EDatabaseError(databaseName + ": unknown parameter '" + name + "'", sql);
    statement.Bind(position, value);
    bound.insert(position);
  }
  for (const auto& [position, value] : positional) {
    if (position < 1 || position > count) {
      throw EDatabaseError(databaseName + ": no parameter " + std::to_string(position), sql);
    }
    statement.Bind(position, value);
    bound.insert(position);
  }
  // Every parameter in the statement needs a value; a missing one is reported by its name, or by
  // its number for a plain "?".
  for (int position = 1; position <= count; ++position) {
    if (!bound.count(position)) {
      const char* name = sqlite3_bind_parameter_name(handle, position);
      throw EDatabaseError(
          databaseName + ": no value for parameter " + (name ? std::string(name) : std::to_string(position)),
          sql);
    }
  }
}

}  // namespace

void TQuery::Open() {
  // Close runs first and the results are stored only at the end, so any exception on the way
  // leaves the query closed with no fields.
  Close();
  TDatabase database(FDatabaseName);
  TStatement statement(database, FSQL);
  const int columns = sqlite3_column_count(statement.Handle());
  // A statement without result columns, such as an UPDATE, is refused here; ExecSQL runs those.
  if (columns == 0) throw EDatabaseError(database.Name() + ": the statement returns no result set", FSQL);
  BindParams(statement, database.Name(), FSQL, FNamedParams, FPositionalParams);

  std::vector<std::unique_ptr<TField>> fields;
  for (int column = 0; column < columns; ++column) {
    const char* name = sqlite3_column_name(statement.Handle(), column);
    fields.push_back(std::make_unique<TField>(*this, column, name ? name : "",
                                              DeclaredKind(database.Handle(), statement.Handle(), column)));
  }
  // Every row is read now, while the connection is open; the connection closes when database goes
  // out of scope at the end of this method.
  std::vector<std::vector<TDbValue>> rows;
  while (statement.Step()) {
    std::vector<TDbValue>& row = rows.emplace_back();
    row.reserve(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column)
      row.push_back(ColumnValue(statement.Handle(), column));
  }
  FFields = std::move(fields);
  FRows = std::move(rows);
  FCurrent = 0;
  FActive = true;
}

int TQuery::ExecSQL() {
  Close();
  TDatabase database(FDatabaseName);
  TStatement statement(database, FSQL);
  BindParams(statement, database.Name(), FSQL, FNamedParams, FPositionalParams);
  while (statement.Step()) {
  }
  // sqlite3_changes counts the rows changed by the last INSERT, UPDATE or DELETE on this fresh
  // connection, so it is 0 for other statements. ExecSQL leaves the query closed.
  return sqlite3_changes(database.Handle());
}

void TQuery::Close() {
  FActive = false;
  FFields.clear();
  FRows.clear();
  FCurrent = 0;
}

void TQuery::Next() {
  if (FCurrent < RecordCount()) ++FCurrent;
}

void TQuery::CheckActive(const char* operation) const {
  if (!FActive) throw EDatabaseError(std::string("Query is not open: cannot ") + operation, FSQL);
}

const TField& TQuery::Fields(int index) const {
  CheckActive("read a field");
  if (index < 0 || index >= FieldCount()) {
    throw EDatabaseError("Field index " + std::to_string(index) + " out of range (" +
                             std::to_string(FieldCount()) + " fields)",
                         FSQL);
  }
  return *FFields[static_cast<std::size_t>(index)];
}

const TField* TQuery::FindField(std::string_view name) const {
  for (const auto& field : FFields) {
    // Names compare without regard to letter case and the first match wins, so of two result
    // columns named ID only the first is found. On a closed query there are no fields and the
    // result is null.
    if (field->FieldName().size() == name.size() &&
        strncasecmp(field->FieldName().c_str(), name.data(), name.size()) == 0) {
      return field.get();
    }
  }
  return nullptr;
}

const TField& TQuery::FieldByName(std::string_view name) const {
  CheckActive("read a field");
  if (const TField* field = FindField(name)) return *field;
  throw EDatabaseError("Field '" + std::string(name) + "' not found", FSQL);
}

const TDbValue& TQuery::CurrentValue(int index) const {
  // Past the last row, and for an index out of range, a field reads as null, which the TField
  // readers turn into empty text, 0 or false.
  if (Eof() || index < 0 || index >= FieldCount()) return kNoValue;
  return FRows[static_cast<std::size_t>(FCurrent)][static_cast<std::size_t>(index)];
}

}  // namespace corvandel
