// Where the console finds its files: the first of its places that holds each file.

#include "console/DataFolders.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace corvandel {
namespace {

using ::testing::HasSubstr;

class DataFoldersTest : public ::testing::Test {
 protected:
  DataFoldersTest() : Previous(QDir::currentPath()) { QDir::setCurrent(Work.path()); }
  ~DataFoldersTest() override { QDir::setCurrent(Previous); }

  static void Put(const QTemporaryDir& dir, const char* name) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  TDataFolders Folders() const {
    return TDataFolders({{".", "the working directory"},
                         {User.path().toStdString(), "your data folder"},
                         {Sample.path().toStdString() + "/./", "the sample installed with the program"}});
  }

  QTemporaryDir Work, User, Sample;
  QString Previous;
};

TEST_F(DataFoldersTest, EachFileComesFromTheFirstPlaceHoldingIt) {
  Put(Sample, "Airport.xml");
  Put(Sample, "script.txt");
  Put(Sample, "ATC.txt");
  Put(User, "script.txt");
  Put(Work, "ATC.txt");
  const TDataFolders folders = Folders();
  EXPECT_EQ(QDir::cleanPath(QString::fromStdString(folders.Find("Airport.xml"))), Sample.filePath("Airport.xml"));
  EXPECT_EQ(folders.Find("script.txt"), User.filePath("script.txt").toStdString());
  // The working directory's file keeps the plain name the console has always opened.
  EXPECT_EQ(folders.Find("ATC.txt"), "ATC.txt");
  EXPECT_EQ(folders.Find("missing.txt"), "");
}

TEST_F(DataFoldersTest, AFolderOfTheFilesNameIsNotTheFile) {
  ASSERT_TRUE(QDir(Work.path()).mkdir(QStringLiteral("Airport.xml")));
  Put(User, "Airport.xml");
  EXPECT_EQ(Folders().Find("Airport.xml"), User.filePath("Airport.xml").toStdString());
}

TEST_F(DataFoldersTest, DescribeNamesEveryPlaceInOrderWithItsRole) {
  const std::string text = Folders().Describe();
  const std::string work = "  " + QDir::currentPath().toStdString() + " (the working directory)\n";
  const std::string user = "  " + User.path().toStdString() + " (your data folder)\n";
  const std::string sample = "  " + Sample.path().toStdString() + " (the sample installed with the program)\n";
  EXPECT_EQ(text, work + user + sample);
}

}  // namespace
}  // namespace corvandel
