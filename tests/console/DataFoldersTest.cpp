// Where the console finds its files: the first of its places that holds each file.

#include "console/DataFolders.h"

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace corvandel {
namespace {

using ::testing::HasSubstr;

// Each test runs with the working directory switched to the empty temporary folder Work, so the
// "." place resolves there; the destructor switches back so later tests see the directory they
// started in.
class DataFoldersTest : public ::testing::Test {
 protected:
  // Previous is read in the initialiser list before the body changes directory, and Work is
  // already constructed by then because members are built before the constructor body runs.
  DataFoldersTest() : Previous(QDir::currentPath()) { QDir::setCurrent(Work.path()); }
  ~DataFoldersTest() override { QDir::setCurrent(Previous); }

  // Creates an empty file; a failed ASSERT here only leaves this helper, while the failure is
  // still recorded for the test.
  static void Put(const QTemporaryDir& dir, const char* name) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  // The order is the search order: working directory, then User, then Sample. Sample is given with
  // a trailing "/./" to show how Find and Describe treat a folder written with redundant parts.
  TDataFolders Folders() const {
    return TDataFolders({{".", "the working directory"},
                         {User.path().toStdString(), "your data folder"},
                         {Sample.path().toStdString() + "/./", "the sample installed with the program"}});
  }

  QTemporaryDir Work, User, Sample;
  QString Previous;
};

// Worked example: Airport.xml lies only in Sample; script.txt lies in Sample and User, so User
// wins; ATC.txt lies in Sample and Work, so Work wins; a name in no place gives an empty string.
TEST_F(DataFoldersTest, EachFileComesFromTheFirstPlaceHoldingIt) {
  Put(Sample, "Airport.xml");
  Put(Sample, "script.txt");
  Put(Sample, "ATC.txt");
  Put(User, "script.txt");
  Put(Work, "ATC.txt");
  const TDataFolders folders = Folders();
  // cleanPath is needed because Find joins the folder as it was given, "/./" included.
  EXPECT_EQ(QDir::cleanPath(QString::fromStdString(folders.Find("Airport.xml"))),
            Sample.filePath("Airport.xml"));
  EXPECT_EQ(folders.Find("script.txt"), User.filePath("script.txt").toStdString());
  // The working directory's file keeps the plain name the console has always opened.
  EXPECT_EQ(folders.Find("ATC.txt"), "ATC.txt");
  EXPECT_EQ(folders.Find("missing.txt"), "");
}

// A directory named like the file sits in the first place. Find passes over it to User's real
// file, while FindEntry accepts any entry and returns the working directory's plain name.
TEST_F(DataFoldersTest, AFolderOfTheFilesNameIsNotTheFile) {
  ASSERT_TRUE(QDir(Work.path()).mkdir(QStringLiteral("Airport.xml")));
  Put(User, "Airport.xml");
  EXPECT_EQ(Folders().Find("Airport.xml"), User.filePath("Airport.xml").toStdString());
  // Looked for as anything of that name, the folder comes first.
  EXPECT_EQ(Folders().FindEntry("Airport.xml"), "Airport.xml");
  EXPECT_EQ(Folders().FindEntry("script.txt"), "");
}

// One line per place, in search order: two spaces, the folder, the role in parentheses. "."
// appears as the absolute current path and Sample without its "/./".
TEST_F(DataFoldersTest, DescribeNamesEveryPlaceInOrderWithItsRole) {
  const std::string text = Folders().Describe();
  const std::string work = "  " + QDir::currentPath().toStdString() + " (the working directory)\n";
  const std::string user = "  " + User.path().toStdString() + " (your data folder)\n";
  const std::string sample =
      "  " + Sample.path().toStdString() + " (the sample installed with the program)\n";
  EXPECT_EQ(text, work + user + sample);
}

// The program's places: the working directory or the --data folder, $XDG_DATA_HOME/corvandel, and the
// sample beside the program's bin folder.
TEST(DataFolders, TheProgramLooksInItsFolderTheUsersAndTheInstalledSample) {
  const std::string dataHome = qEnvironmentVariable("XDG_DATA_HOME").toStdString();
  // The check depends on ConsoleTestMain having pointed XDG_DATA_HOME at a temporary folder.
  ASSERT_FALSE(dataHome.empty()) << "the test main gives the run a data folder of its own";
  EXPECT_EQ(UserDataFolder(), dataHome + "/corvandel");
  const QString bin = QCoreApplication::applicationDirPath();
  // The sample folder is derived from the running binary's folder, one level up, then
  // share/corvandel/sample, cleaned.
  EXPECT_EQ(InstalledSampleFolder(), QDir::cleanPath(bin + "/../share/corvandel/sample").toStdString());

  // An empty --data argument keeps the working directory as the first place.
  const TDataFolders plain = TDataFolders::ForProgram("");
  ASSERT_EQ(plain.Places().size(), 3u);
  EXPECT_EQ(plain.Places()[0].Folder, ".");
  EXPECT_EQ(plain.Places()[0].Role, "the working directory");
  EXPECT_EQ(plain.Places()[1].Folder, UserDataFolder());
  EXPECT_EQ(plain.Places()[1].Role, "your data folder");
  EXPECT_EQ(plain.Places()[2].Folder, InstalledSampleFolder());

  // A given folder takes the first place instead of the working directory; the count stays three.
  const TDataFolders chosen = TDataFolders::ForProgram("/srv/airports");
  EXPECT_EQ(chosen.Places()[0].Folder, "/srv/airports");
  EXPECT_EQ(chosen.Places()[0].Role, "the folder given with --data");
  EXPECT_EQ(chosen.Places().size(), 3u);
}

}  // namespace
}  // namespace corvandel
