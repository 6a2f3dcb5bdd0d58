/*
 * Tests TQuery and TDatabase against a temporary database file. The checks cover reading rows and
 * fields, field types derived from declared column types, typed readers and their error messages,
 * statement checks, parameter binding, ExecSQL, and how the INTERN database name resolves. The
 * Query fixture creates table Ort with three rows and points the INTERN alias at the temporary
 * file through TInternAlias, so OpenIntern can open any SELECT by that name. Failures surface as
 * EDatabaseError exceptions whose message carries the SQL.
 */
#include "db/EDatabaseError.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "db/TempDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace corvandel {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

class Query : public ::testing::Test {
 protected:
  void SetUp() override {
    Db.Exec(
        "CREATE TABLE Ort (ID INTEGER PRIMARY KEY AUTOINCREMENT, Bezeichnung VARCHAR(40), "
        "Einwohner INT, Flaeche REAL)");
    // The doubled quote stores O'Hara, and its NULL numbers serve the null and count checks.
    Db.Exec(
        "INSERT INTO Ort (Bezeichnung, Einwohner, Flaeche) VALUES ('Nürnberg', 518000, 186.4), "
        "('Fürth', 131000, 63.35), ('O''Hara', NULL, NULL)");
  }

  // Reuses the one TQuery; opening new SQL replaces the previous result.
  TQuery& OpenIntern(const std::string& sql) {
    Q.SetDatabaseName("INTERN");
    Q.SetSQL(sql);
    Q.Open();
    return Q;
  }

  // Declared first, so the file exists before the alias and query are built and is destroyed after
  // them.
  TTempDatabase Db;
  TInternAlias Alias{Db.File};
  TQuery Q;
};

TEST_F(Query, RowsInOrderWithFieldsByNameAndPosition) {
  OpenIntern("SELECT ID, Bezeichnung, Einwohner FROM Ort ORDER BY ID");
  ASSERT_EQ(Q.RecordCount(), 3);
  ASSERT_EQ(Q.FieldCount(), 3);
  std::vector<std::string> names;
  for (Q.First(); !Q.Eof(); Q.Next())
    names.push_back(Q.FieldByName("bezeichnung").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Nürnberg", "Fürth", "O'Hara"}));
  Q.Next();  // past the end stays at the end
  EXPECT_TRUE(Q.Eof());
  EXPECT_TRUE(Q.Fields(2).IsNull()) << "no current row reads as null";
  Q.First();
  EXPECT_EQ(Q.Fields(0).AsInteger(), 1);
  EXPECT_EQ(Q.Fields(2).AsInteger(), 518000);
  EXPECT_EQ(Q.Fields(1).FieldName(), "Bezeichnung");
  // FindField returns null for an unknown name while FieldByName throws; Fields throws for an
  // index past the last field and on a closed query.
  EXPECT_EQ(Q.FindField("Nope"), nullptr);
  EXPECT_THAT([&] { Q.FieldByName("Nope"); },
              ::testing::ThrowsMessage<EDatabaseError>(HasSubstr("Field 'Nope' not found")));
  EXPECT_THROW(Q.Fields(3), EDatabaseError);
  Q.Close();
  EXPECT_FALSE(Q.GetActive());
  EXPECT_THROW(Q.Fields(0), EDatabaseError);
}

// Declared types decide the kind: text-like names give ftString, NUMERIC, DECIMAL, MONEY and
// CURRENCY give ftCurrency, and an unknown type such as JSON falls back to ftString.
TEST_F(Query, FieldKindsFollowTheDeclaredTypes) {
  Db.Exec(
      "CREATE TABLE Kinds (a TEXT, b VARCHAR(10), c NCHAR(2), d INTEGER, e INT, f SMALLINT, g TINYINT, "
      "h BOOLEAN, i REAL, j FLOAT, k DOUBLE, l DOUBLE PRECISION, m NUMERIC(10,2), n DECIMAL, o MONEY, "
      "p CURRENCY, q DATE, r DATETIME, s TIMESTAMP, t TIME, u BLOB, v BIGINT, w JSON)");
  Db.Exec(
      "INSERT INTO Kinds VALUES ('a', 'b', 'c', 1, 2, 3, 4, 1, 1.5, 2.5, 3.5, 4.5, 5.25, 6, 7, 8, "
      "'2024-03-05', "
      "'2024-03-05 07:08:09', '2024-03-05T07:08', '12:00', x'0102', 5000000000, 'j')");
  OpenIntern("SELECT * FROM Kinds");
  const TFieldType expected[] = {ftString,   ftString,   ftString,   ftInteger,  ftInteger, ftSmallint,
                                 ftSmallint, ftBoolean,  ftFloat,    ftFloat,    ftFloat,   ftFloat,
                                 ftCurrency, ftCurrency, ftCurrency, ftCurrency, ftDate,    ftDateTime,
                                 ftDateTime, ftTime,     ftBlob,     ftLargeint, ftString};
  ASSERT_EQ(Q.FieldCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < Q.FieldCount(); ++i) {
    EXPECT_EQ(Q.Fields(i).DataType(), expected[i])
        << Q.Fields(i).FieldName() << " is " << FieldTypeName(Q.Fields(i).DataType());
  }

  // Without a declared type the value decides: the AUTOINCREMENT key is ftAutoInc, NULL is
  // ftUnknown, and an integer beyond 32 bits is ftLargeint.
  OpenIntern("SELECT ID, Einwohner, Einwohner + 1, 1.5, 'x', x'00', NULL, 3000000000 FROM Ort");
  const TFieldType computed[] = {ftAutoInc, ftInteger, ftInteger, ftFloat,
                                 ftString,  ftBlob,    ftUnknown, ftLargeint};
  for (int i = 0; i < Q.FieldCount(); ++i)
    EXPECT_EQ(Q.Fields(i).DataType(), computed[i]) << i;
}

// Only AUTOINCREMENT gives ftAutoInc; INTEGER PRIMARY KEY alone stays ftInteger.
TEST_F(Query, PlainIntegerKeyIsNoAutoIncrement) {
  Db.Exec("CREATE TABLE Plain (ID INTEGER PRIMARY KEY, Bezeichnung TEXT)");
  OpenIntern("SELECT ID FROM Plain");
  EXPECT_EQ(Q.Fields(0).DataType(), ftInteger);
}

TEST_F(Query, TypedReadersConvertOrSayWhyNot) {
  Db.Exec("CREATE TABLE T (n TEXT, d DATE, t TIME, b BOOLEAN, big INTEGER)");
  Db.Exec("INSERT INTO T VALUES (' 12 ', '2024-03-05', '06:00', 'true', 3000000000)");
  OpenIntern("SELECT n, d, t, b, big, 2460374.5, 0 FROM T");
  // AsInteger trims the spaces of ' 12 '.
  EXPECT_EQ(Q.Fields(0).AsInteger(), 12);
  EXPECT_DOUBLE_EQ(Q.Fields(0).AsFloat(), 12.0);
  // Dates read as day numbers and times as fractions of a day, so 06:00 is 0.25.
  EXPECT_DOUBLE_EQ(Q.Fields(1).AsDateTime(), 45356.0);
  EXPECT_DOUBLE_EQ(Q.Fields(2).AsDateTime(), 0.25);
  EXPECT_TRUE(Q.Fields(3).AsBoolean());
  EXPECT_EQ(Q.Fields(4).AsLargeInt(), 3000000000);
  EXPECT_DOUBLE_EQ(Q.Fields(5).AsDateTime(), 45356.0) << "a float date is a Julian day";
  // 0 seconds is the Unix epoch, which is day 25569 on this scale.
  EXPECT_DOUBLE_EQ(Q.Fields(6).AsDateTime(), 25569.0) << "an integer date is Unix seconds";
  // The message names the field and the value, and it ends with the SQL, as the next check shows.
  EXPECT_THAT(
      [&] { (void)Q.Fields(4).AsInteger(); },
      ::testing::ThrowsMessage<EDatabaseError>(HasSubstr("Field 'big': '3000000000' is not a 32-bit")));
  EXPECT_THAT([&] { (void)Q.Fields(1).AsInteger(); },
              ::testing::ThrowsMessage<EDatabaseError>(
                  AllOf(HasSubstr("'2024-03-05' is not an integer"), HasSubstr("(SQL: SELECT n, d"))));
  EXPECT_THROW((void)Q.Fields(0).AsDateTime(), EDatabaseError);
  EXPECT_THROW((void)Q.Fields(1).AsBoolean(), EDatabaseError);
}

// A failed Open leaves the query inactive; the error carries the database's own message, the SQL
// within its text, and the SQL alone through Sql().
TEST_F(Query, ErrorsNameTheSqlAndTheDatabaseMessage) {
  Q.SetDatabaseName("INTERN");
  Q.SetSQL("SELECT * FROM Nirgends");
  try {
    Q.Open();
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    EXPECT_THAT(error.what(), HasSubstr("no such table: Nirgends"));
    EXPECT_THAT(error.what(), HasSubstr("SELECT * FROM Nirgends"));
    EXPECT_EQ(error.Sql(), "SELECT * FROM Nirgends");
  }
  EXPECT_FALSE(Q.GetActive());
}

// Open needs exactly one statement that returns rows: a DELETE, two statements or blank SQL throw,
// but a trailing semicolon with a comment is accepted.
TEST_F(Query, OpenRefusesStatementsWithoutRowsAndTextsWithTwoStatements) {
  Q.SetDatabaseName("INTERN");
  Q.SetSQL("DELETE FROM Ort");
  EXPECT_THAT([&] { Q.Open(); },
              ::testing::ThrowsMessage<EDatabaseError>(HasSubstr("returns no result set")));
  Q.SetSQL("SELECT 1; DELETE FROM Ort");
  EXPECT_THAT([&] { Q.Open(); },
              ::testing::ThrowsMessage<EDatabaseError>(HasSubstr("more than one statement")));
  Q.SetSQL("  ");
  EXPECT_THROW(Q.Open(), EDatabaseError);
  OpenIntern("SELECT COUNT(*) FROM Ort; -- a trailing comment is no statement");
  EXPECT_EQ(Q.Fields(0).AsInteger(), 3);
}

// Named (:pattern) and numbered (?2) parameters are bound as values, so quotes inside them need no
// doubling.
TEST_F(Query, ParametersAreBoundNotSpliced) {
  OpenIntern("SELECT ID FROM Ort WHERE Bezeichnung = 'O''Hara'");
  const int ohara = Q.Fields(0).AsInteger();
  Q.SetSQL("SELECT ID FROM Ort WHERE Bezeichnung LIKE :pattern AND ID > ?2");
  Q.SetParam("pattern", "O'H%");
  Q.SetParam(2, 0);
  Q.Open();
  ASSERT_EQ(Q.RecordCount(), 1);
  EXPECT_EQ(Q.Fields(0).AsInteger(), ohara);

  // ClearParams drops both values, and the name is accepted with or without its colon.
  Q.ClearParams();
  Q.SetParam(":pattern", "x'; DROP TABLE Ort; --");
  EXPECT_THAT([&] { Q.Open(); },
              ::testing::ThrowsMessage<EDatabaseError>(HasSubstr("no value for parameter ?2")));
  Q.SetParam(2, 0);
  // The text with DROP TABLE inside only matches no row, and the later count still finds three
  // rows.
  Q.Open();
  EXPECT_EQ(Q.RecordCount(), 0);
  // Setting a name that the SQL lacks makes the next Open throw.
  Q.SetParam("unknown", 1);
  EXPECT_THAT([&] { Q.Open(); },
              ::testing::ThrowsMessage<EDatabaseError>(HasSubstr("unknown parameter 'unknown'")));
  OpenIntern("SELECT COUNT(*) FROM Ort");
  EXPECT_EQ(Q.Fields(0).AsInteger(), 3);
}

// Two rows change, because O'Hara's Einwohner is NULL.
TEST_F(Query, ExecSqlChangesRowsAndReportsTheCount) {
  Q.SetDatabaseName("INTERN");
  Q.SetSQL("UPDATE Ort SET Einwohner = Einwohner + 1 WHERE Einwohner IS NOT NULL");
  EXPECT_EQ(Q.ExecSQL(), 2);
  OpenIntern("SELECT Einwohner FROM Ort WHERE ID = 1");
  EXPECT_EQ(Q.Fields(0).AsInteger(), 518001);
}

// INTERN resolves, in any letter case, to the path the alias sets, and other names pass unchanged;
// with CORVANDEL_INTERN unset, INTERN becomes INTERN.db.
TEST(Database, InternAliasResolvesToTheVariableOrTheWorkingDirectory) {
  TTempDatabase db;
  {
    TInternAlias alias(db.File);
    EXPECT_EQ(TDatabase::ResolveDatabaseName("INTERN"), db.File);
    EXPECT_EQ(TDatabase::ResolveDatabaseName("intern"), db.File);
    EXPECT_EQ(TDatabase::ResolveDatabaseName("other.db"), "other.db");
  }
  TInternAlias keep("");
  unsetenv("CORVANDEL_INTERN");
  EXPECT_EQ(TDatabase::ResolveDatabaseName("INTERN"), "INTERN.db");
  const auto before = std::filesystem::current_path();
  // The working directory is changed for the TDatabase check and set back afterwards.
  std::filesystem::current_path(db.Folder);
  {
    TDatabase database("INTERN");
    EXPECT_EQ(database.FileName(), "INTERN.db");
  }
  std::filesystem::current_path(before);
}

// Opening a missing file throws with the path and the alias name and leaves no file behind; an
// empty database name throws too.
TEST(Database, AMissingFileIsAnErrorAndIsNotCreated) {
  TTempDatabase db;
  const std::string missing = db.Folder + "/missing.db";
  TInternAlias alias(missing);
  TQuery query;
  query.SetDatabaseName("INTERN");
  query.SetSQL("SELECT 1");
  EXPECT_THAT([&] { query.Open(); },
              ::testing::ThrowsMessage<EDatabaseError>(
                  AllOf(HasSubstr("'" + missing + "' does not exist"), HasSubstr("database INTERN"))));
  EXPECT_FALSE(std::filesystem::exists(missing));
  query.SetDatabaseName("");
  EXPECT_THROW(query.Open(), EDatabaseError);
}

TEST(Database, AFileThatIsNoDatabaseFailsClearly) {
  TTempDatabase db;
  // A text file in place of a database makes Open fail with the database's "not a database"
  // message.
  std::ofstream(db.File) << "this is not a database file, just some text that is long enough........";
  TQuery query;
  query.SetDatabaseName(db.File);
  query.SetSQL("SELECT 1 FROM sqlite_master");
  EXPECT_THAT([&] { query.Open(); }, ::testing::ThrowsMessage<EDatabaseError>(HasSubstr("not a database")));
}

}  // namespace
}  // namespace corvandel
