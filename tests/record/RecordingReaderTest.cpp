// Files the reader refuses, each with its own clear message: missing, a folder, no database, a
// database that is no recording, a recording of a newer schema, a damaged one, one without polls.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "record/RecordingSchema.h"
#include "record/RecordingTestSupport.h"
#include "record/TRecordingReader.h"

namespace corvandel {
namespace {

namespace fs = std::filesystem;

// Overwrites `size` bytes at `offset` of a file.
void Scribble(const std::string& path, std::uintmax_t offset, std::size_t size, char byte) {
  // The file is opened for both reading and writing, so it is not truncated and only the scribbled
  // bytes change.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  const std::string bytes(size, byte);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One kind of file the reader must refuse. Make builds it inside the test folder and returns its
// path. Message is the text the error must contain.
struct TBadFile {
  const char* Name;
  // Makes the file in the folder; its path.
  std::function<std::string(const TRecordingFolder&)> Make;
  const char* Message;  // what the message says after the path
};

// Tests are named by their cases.
void PrintTo(const TBadFile& value, std::ostream* out) {
  *out << value.Name;
}

class RecordingReaderRefuses : public ::testing::TestWithParam<TBadFile> {};

// Every refusal must make Open return false. Its error must carry both the case's text and the
// path. No polls may be left behind in the reader.
TEST_P(RecordingReaderRefuses, WithAClearMessage) {
  TRecordingFolder folder;
  const std::string path = GetParam().Make(folder);
  TRecordingReader reader;
  std::string error;
  EXPECT_FALSE(reader.Open(path, error));
  EXPECT_NE(error.find(GetParam().Message), std::string::npos) << error;
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_TRUE(reader.Polls().empty());
}

// Writes session.sqlite holding the given number of polls, five unless told otherwise, and returns
// its path.
std::string Recording(const TRecordingFolder& folder, int polls = 5) {
  return WriteRecording(folder.File("session.sqlite"), polls, 40);
}

INSTANTIATE_TEST_SUITE_P(
    Recording, RecordingReaderRefuses,
    ::testing::Values(
        TBadFile{"Missing", [](const TRecordingFolder& f) { return f.File("nothing.sqlite"); },
                 ": No such file or directory"},
        TBadFile{"Folder", [](const TRecordingFolder& f) { return f.Path; }, " is a folder"},
        TBadFile{"EmptyFile",
                 [](const TRecordingFolder& f) {
                   // Flushing a temporary stream creates a file of zero bytes.
                   std::ofstream(f.File("empty.sqlite")).flush();
                   return f.File("empty.sqlite");
                 },
                 " is not a Corvandel recording"},
        TBadFile{"TextFile",
                 [](const TRecordingFolder& f) {
                   // 5000 bytes of text make a file that is not empty yet holds no database.
                   std::ofstream(f.File("notes.sqlite")) << std::string(5000, 'x');
                   return f.File("notes.sqlite");
                 },
                 " is not a Corvandel recording"},
        TBadFile{"OtherDatabase",
                 [](const TRecordingFolder& f) {
                   // This is a real SQLite database, and it even has a table named poll. Such a
                   // table alone must not make the file a recording.
                   ExecuteOn(f.File("INTERN.db"), "CREATE TABLE poll (id INTEGER PRIMARY KEY)");
                   return f.File("INTERN.db");
                 },
                 " is not a Corvandel recording"},
        TBadFile{
            "NewerSchema",
            [](const TRecordingFolder& f) {
              const std::string path = Recording(f);
              // The schema version is raised past the one this program reads. The file stays
              // otherwise intact, so only the version check can refuse it.
              ExecuteOn(path, "PRAGMA user_version = 2");
              return path;
            },
            " was recorded by a newer version of Corvandel (recording schema 2; this program reads up to 1)"},
        TBadFile{"Truncated",
                 [](const TRecordingFolder& f) {
                   // Thirty polls make the file large enough that cutting it in half removes pages
                   // the reader needs.
                   const std::string path = Recording(f, 30);
                   fs::resize_file(path, fs::file_size(path) / 2);
                   return path;
                 },
                 " is damaged ("},
        TBadFile{"PageOverwritten",
                 [](const TRecordingFolder& f) {
                   const std::string path = Recording(f, 30);
                   // 4096 bytes in the middle of the file are overwritten with one fixed byte.
                   Scribble(path, fs::file_size(path) / 2, 4096, '\xA5');
                   return path;
                 },
                 " is damaged ("},
        TBadFile{"TableMissing",
                 [](const TRecordingFolder& f) {
                   const std::string path = Recording(f);
                   // After this the name answer still exists, but as a view. The reader must check
                   // for a table, not just for the name.
                   ExecuteOn(path, "DROP TABLE answer; CREATE VIEW answer AS SELECT 1 AS id");
                   return path;
                 },
                 " is damaged (no table answer)"},
        TBadFile{"SlotOutOfRange",
                 [](const TRecordingFolder& f) {
                   const std::string path = Recording(f);
                   // The row stays well-formed SQL, but slot 250 lies outside the slots a poll
                   // has.
                   ExecuteOn(path, "UPDATE traffic SET slot = 250 WHERE poll = 3 AND slot = 7");
                   return path;
                 },
                 " is damaged (a traffic row is out of range: poll 3 slot 250)"},
        TBadFile{"AircraftRowMissing",
                 [](const TRecordingFolder& f) {
                   const std::string path = Recording(f);
                   // The traffic rows that point at aircraft 5 are left dangling. The first of
                   // them, at poll 1 slot 4, is the one reported.
                   ExecuteOn(path, "DELETE FROM aircraft WHERE id = 5");
                   return path;
                 },
                 " is damaged (a traffic row is out of range: poll 1 slot 4)"},
        TBadFile{"TimeOfDayOutOfRange",
                 [](const TRecordingFolder& f) {
                   const std::string path = Recording(f);
                   // 86400 is one past the last second of a day, which runs from 0 to 86399.
                   ExecuteOn(path, "UPDATE poll SET sim_time = 86400 WHERE id = 2");
                   return path;
                 },
                 " is damaged (a poll row is out of range: poll 2)"},
        TBadFile{"TextWhereANumberBelongs",
                 [](const TRecordingFolder& f) {
                   const std::string path = Recording(f);
                   // SQLite stores the text as given in this column, so the reader has to check
                   // each value's type itself.
                   ExecuteOn(path, "UPDATE traffic SET heading = 'north' WHERE poll = 4 AND slot = 101");
                   return path;
                 },
                 " is damaged (a traffic row is out of range: poll 4 slot 101)"},
        TBadFile{"NoPolls", [](const TRecordingFolder& f) { return Recording(f, 0); }, " holds no polls"}),
    [](const ::testing::TestParamInfo<TBadFile>& param) { return std::string(param.param.Name); });

}  // namespace
}  // namespace corvandel
