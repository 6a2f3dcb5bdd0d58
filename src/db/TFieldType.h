#pragma once

#include <string_view>

namespace corvandel {

// The data kind of a query field, named as the program's database layer names them.
enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftAutoInc,
  ftBlob,
  ftLargeint,
};

// The kind of a column from its declared SQL type: text types give ftString; INTEGER and INT
// ftInteger; SMALLINT and TINYINT ftSmallint; BIGINT ftLargeint; BOOLEAN and BOOL ftBoolean;
// REAL, FLOAT, DOUBLE (PRECISION) ftFloat; NUMERIC, DECIMAL, MONEY, CURRENCY ftCurrency; DATE
// ftDate; DATETIME, TIMESTAMP ftDateTime; TIME ftTime; BLOB ftBlob. A size in parentheses is
// ignored. Anything else, and no declared type, gives ftUnknown (the stored value decides then).
TFieldType FieldTypeFromDeclared(std::string_view declared);

// The kind's name for messages ("ftSmallint").
const char* FieldTypeName(TFieldType type);

}  // namespace corvandel
