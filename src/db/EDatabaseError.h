#pragma once

#include <stdexcept>
#include <string>

namespace corvandel {

// An error of the database layer. The message names what failed, the database's own message and
// the SQL text when there is one: "INTERN: no such table: Foo (SQL: SELECT * FROM Foo)".
class EDatabaseError : public std::runtime_error {
 public:
  EDatabaseError(const std::string& what, const std::string& sql = {},
                 const std::string& databaseMessage = {});

  const std::string& Sql() const { return FSql; }
  const std::string& DatabaseMessage() const { return FDatabaseMessage; }

 private:
  std::string FSql;
  std::string FDatabaseMessage;
};

}  // namespace corvandel
