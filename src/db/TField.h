#pragma once

#include "db/TDbValue.h"
#include "db/TFieldType.h"

#include <cstdint>
#include <string>

namespace corvandel {

class TQuery;

// One column of an open query, read at the query's current row. The typed readers convert what
// the row holds and throw EDatabaseError when it does not convert; a null value (or no current
// row) reads as the empty text, 0, false and the date-time 0.
class TField {
 public:
  TField(const TQuery& query, int index, std::string name, TFieldType declaredType);

  const std::string& FieldName() const { return FName; }
  int Index() const { return FIndex; }
  // The kind from the declared column type, or, for a column without one (an expression), from
  // the value in the current row.
  TFieldType DataType() const;

  const TDbValue& Value() const;
  bool IsNull() const { return Value().IsNull(); }
  std::string AsString() const;
  std::int32_t AsInteger() const;
  std::int64_t AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  // Days since 1899-12-30, the fraction being the time of day. A text is read as "YYYY-MM-DD",
  // "YYYY-MM-DD HH:MM[:SS[.fff]]" (or with "T") or "HH:MM[:SS[.fff]]"; a float as a Julian day
  // number and an integer as Unix seconds, as SQLite's date functions keep them.
  double AsDateTime() const;
  TDbValue::TBytes AsBlob() const;

 private:
  [[noreturn]] void ConversionError(const std::string& wanted) const;

  const TQuery* FQuery;
  int FIndex;
  std::string FName;
  TFieldType FDeclaredType;
};

}  // namespace corvandel
