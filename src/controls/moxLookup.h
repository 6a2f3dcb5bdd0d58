#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace corvandel {

// The database of the lookup controls.
inline constexpr const char* kLookupDatabase = "INTERN";
// The columns every lookup row has.
inline constexpr const char* kLookupKeyField = "ID";
inline constexpr const char* kLookupNameField = "Bezeichnung";
// The parameter that carries the search pattern.
inline constexpr const char* kSearchPatternParam = "moxSearchPattern";

// The first entry of a list that offers "no selection".
inline const QString kNoSelectionText = QStringLiteral("<keine Auswahl>");
inline const QString kNoValidSelection = QStringLiteral("keine gültige Auswahl");

struct TLookupRow {
  QString Name;
  std::int32_t Key = 0;
};

// Runs the list query on "INTERN" and returns its rows ("Bezeichnung", "ID") in result order.
// Throws EDatabaseError.
std::vector<TLookupRow> ReadLookupRows(const QString& sql);

// The search statement over a list query: the name condition "Bezeichnung LIKE :moxSearchPattern"
// comes first; an existing WHERE condition is kept in parentheses after it; the whole sits before
// ORDER BY, GROUP BY or LIMIT (the earliest), else at the end. Keywords are found as whole words,
// without regard to case. The pattern itself is bound as a parameter, never put into the text.
QString BuildSearchSQL(const QString& listSql);

// The key of the first row of the list query whose name matches the pattern, or -1 when none
// does. Throws EDatabaseError.
std::int32_t FindFirstMatch(const QString& listSql, const QString& pattern);

}  // namespace corvandel
