/*
 * Builds the exception's message from its parts and keeps the SQL text and the database's message
 * apart for callers. An empty part adds nothing, so EDatabaseError("Query is not open") reads just
 * that.
 */
#include "db/EDatabaseError.h"

namespace corvandel {
namespace {

std::string Compose(const std::string& what, const std::string& sql, const std::string& databaseMessage) {
  std::string text = what;
  if (!databaseMessage.empty()) text += ": " + databaseMessage;
  if (!sql.empty()) text += " (SQL: " + sql + ")";
  return text;
}

}  // namespace

EDatabaseError::EDatabaseError(const std::string& what, const std::string& sql,
                               const std::string& databaseMessage)
    : std::runtime_error(Compose(what, sql, databaseMessage)), FSql(sql), FDatabaseMessage(databaseMessage) {}

}  // namespace corvandel
