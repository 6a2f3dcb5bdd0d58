#pragma once

#include "db/TDbValue.h"
#include "db/TField.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvandel {

// A query of the database layer: a database name, one SQL statement and its parameters. Open runs
// a statement that returns rows and keeps them all, in order, with the current row at the first;
// ExecSQL runs one that does not. Each run opens its own connection and closes it again, so an
// open query holds no database resources. Failures throw EDatabaseError naming the SQL text and
// SQLite's message.
class TQuery {
 public:
  TQuery() = default;
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;

  void SetDatabaseName(const std::string& name);
  const std::string& GetDatabaseName() const { return FDatabaseName; }
  // Setting the SQL text closes the query; a new text drops the parameters given so far.
  void SetSQL(const std::string& sql);
  const std::string& GetSQL() const { return FSQL; }

  // Parameters of the statement, by name (":name", "@name", "$name"; the prefix may be left out)
  // or by position (from 1). Every parameter of the statement must be given.
  void SetParam(const std::string& name, TDbValue value);
  void SetParam(int position, TDbValue value);
  void ClearParams();

  void Open();
  // Returns the number of rows the statement changed.
  int ExecSQL();
  void Close();
  bool GetActive() const { return FActive; }

  // Rows in result order.
  int RecordCount() const { return static_cast<int>(FRows.size()); }
  // The current row from 0; RecordCount() after the last.
  int RecNo() const { return FCurrent; }
  bool Eof() const { return FCurrent >= RecordCount(); }
  void First() { FCurrent = 0; }
  void Next();

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  const TField& Fields(int index) const;
  // Field names compare without regard to ASCII letter case.
  const TField& FieldByName(std::string_view name) const;
  const TField* FindField(std::string_view name) const;

  // The value of a column in the current row (null without a current row).
  const TDbValue& CurrentValue(int index) const;

 private:
  void CheckActive(const char* operation) const;

  std::string FDatabaseName;
  std::string FSQL;
  std::map<std::string, TDbValue> FNamedParams;
  std::map<int, TDbValue> FPositionalParams;
  bool FActive = false;
  std::vector<std::unique_ptr<TField>> FFields;
  std::vector<std::vector<TDbValue>> FRows;
  int FCurrent = 0;
};

}  // namespace corvandel
