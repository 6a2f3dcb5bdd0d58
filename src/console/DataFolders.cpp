/*
 * Builds and searches the ordered list of folders the console reads its files from. ForProgram
 * puts the --data folder or the working directory first, then the user's data folder when the
 * platform reports one, then the installed sample beside the program. Find and FindEntry try each
 * place in that order and return the first match as a path, or an empty string when none matches.
 * Describe lists the places for messages. The place "." is handled apart, so the working directory
 * yields the plain file name.
 */
#include "console/DataFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef CORVANDEL_SAMPLE_FROM_BIN
#error "the build defines CORVANDEL_SAMPLE_FROM_BIN"
#endif

namespace corvandel {

TDataFolders::TDataFolders(std::vector<TPlace> places) : Folders(std::move(places)) {}

TDataFolders TDataFolders::ForProgram(const std::string& chosenFolder) {
  std::vector<TPlace> places;
  if (chosenFolder.empty()) {
    places.push_back({".", "the working directory"});
  } else {
    places.push_back({chosenFolder, "the folder given with --data"});
  }
  const std::string user = UserDataFolder();
  // An empty location from the platform leaves this place out, rather than searching a bare
  // "corvandel" folder relative to the working directory.
  if (!user.empty()) places.push_back({user, "your data folder"});
  places.push_back({InstalledSampleFolder(), "the sample installed with the program"});
  return TDataFolders(std::move(places));
}

TDataFolders TDataFolders::WorkingDirectory() {
  return TDataFolders(std::vector<TPlace>{{".", "the working directory"}});
}

std::string TDataFolders::Find(const std::string& fileName) const {
  for (const TPlace& place : Folders) {
    if (place.Folder == ".") {
      // A directory of the wanted name fails isFile, so the search moves on to the next place;
      // FindEntry is the one that reports it.
      if (QFileInfo(QString::fromStdString(fileName)).isFile()) return fileName;
      continue;
    }
    const QString path =
        QDir(QString::fromStdString(place.Folder)).filePath(QString::fromStdString(fileName));
    if (QFileInfo(path).isFile()) return path.toStdString();
  }
  return {};
}

std::string TDataFolders::FindEntry(const std::string& fileName) const {
  for (const TPlace& place : Folders) {
    const QString path = place.Folder == "."
                             ? QString::fromStdString(fileName)
                             : QDir(QString::fromStdString(place.Folder)).filePath(QString::fromStdString(fileName));
    if (QFileInfo::exists(path)) return path.toStdString();
  }
  return {};
}

std::string TDataFolders::Describe() const {
  std::string text;
  for (const TPlace& place : Folders) {
    const std::string folder = place.Folder == "."
                                   ? QDir::currentPath().toStdString()
                                   : QDir::cleanPath(QString::fromStdString(place.Folder)).toStdString();
    text += "  " + folder + " (" + place.Role + ")\n";
  }
  return text;
}

std::string UserDataFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) return {};
  return QDir(base).filePath(QStringLiteral("corvandel")).toStdString();
}

std::string InstalledSampleFolder() {
  const QString bin = QCoreApplication::applicationDirPath();
  // cleanPath folds the "." and ".." segments of the bin-relative path, so the reported folder has
  // none.
  return QDir::cleanPath(QDir(bin).filePath(QStringLiteral(CORVANDEL_SAMPLE_FROM_BIN))).toStdString();
}

}  // namespace corvandel
