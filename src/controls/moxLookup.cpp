/*
 * Reads lookup lists of name and key from the lookup database through TQuery, and finds the first
 * entry whose name matches a search pattern. The search rewrites the list query's text around a
 * bound LIKE parameter, so FindFirstMatch runs the same list with one more condition and takes the
 * key of its first result row.
 */
#include "controls/moxLookup.h"

#include "db/TQuery.h"

#include <QRegularExpression>

namespace corvandel {
namespace {

// Position of the first whole-word keyword (words separated by any blanks), or -1.
qsizetype FindKeyword(const QString& sql, const QString& pattern, qsizetype* length = nullptr) {
  // The pattern is used as a regular expression, so a keyword given as "ORDER\\s+BY" also matches
  // across several blanks or a line break.
  const QRegularExpression expression(QStringLiteral("\\b") + pattern + QStringLiteral("\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = expression.match(sql);
  if (!match.hasMatch()) return -1;
  if (length) *length = match.capturedLength();
  return match.capturedStart();
}

}  // namespace

std::vector<TLookupRow> ReadLookupRows(const QString& sql) {
  TQuery query;
  query.SetDatabaseName(kLookupDatabase);
  query.SetSQL(sql.toStdString());
  query.Open();
  const TField& name = query.FieldByName(kLookupNameField);
  const TField& key = query.FieldByName(kLookupKeyField);
  std::vector<TLookupRow> rows;
  rows.reserve(static_cast<std::size_t>(query.RecordCount()));
  for (query.First(); !query.Eof(); query.Next()) {
    rows.push_back({QString::fromStdString(name.AsString()), key.AsInteger()});
  }
  return rows;
}

QString BuildSearchSQL(const QString& listSql) {
  const QString condition = QStringLiteral(" Bezeichnung LIKE :") + QLatin1String(kSearchPatternParam);
  qsizetype end = listSql.size();
  for (const char* keyword : {"ORDER\\s+BY", "GROUP\\s+BY", "LIMIT"}) {
    const qsizetype at = FindKeyword(listSql, QLatin1String(keyword));
    if (at >= 0 && at < end) end = at;
  }
  qsizetype whereLength = 0;
  const qsizetype where = FindKeyword(listSql, QStringLiteral("WHERE"), &whereLength);
  QString sql = listSql;
  // A WHERE found only after the trailing clauses, or none at all, counts as no condition.
  if (where < 0 || where > end) {
    // No condition yet: the name condition goes before the ordering, or at the end.
    const bool atEnd = end == listSql.size();
    sql.insert(end, QStringLiteral(" WHERE") + condition + (atEnd ? QString() : QStringLiteral(" ")));
    return sql;
  }
  // The closing parenthesis goes in first, at the later position, so the WHERE offset stays valid
  // for the second insert. Traced: "... WHERE A=1 ORDER BY 2" becomes "... WHERE Bezeichnung LIKE
  // :moxSearchPattern AND ( A=1 )ORDER BY 2".
  sql.insert(end, QLatin1Char(')'));
  sql.insert(where + whereLength, condition + QStringLiteral(" AND ("));
  return sql;
}

std::int32_t FindFirstMatch(const QString& listSql, const QString& pattern) {
  TQuery query;
  query.SetDatabaseName(kLookupDatabase);
  query.SetSQL(BuildSearchSQL(listSql).toStdString());
  query.SetParam(kSearchPatternParam, pattern.toStdString());
  query.Open();
  if (query.Eof()) return -1;
  return query.FieldByName(kLookupKeyField).AsInteger();
}

}  // namespace corvandel
