#pragma once

#include <string>
#include <vector>

namespace corvandel {

// Where the console looks for its files ("Airport.xml", "script.txt", "ATC.txt"), each on its own,
// first place first:
//   1. the folder chosen with --data, else the working directory (users' folders rely on it);
//   2. the user's data folder, $XDG_DATA_HOME/corvandel (by default ~/.local/share/corvandel);
//   3. the sample installed with the program, share/corvandel/sample beside the program's bin
//      folder (so that an install moved elsewhere still finds it).
class TDataFolders {
 public:
  struct TPlace {
    std::string Folder;
    std::string Role;  // "the working directory", "your data folder", ...
  };

  explicit TDataFolders(std::vector<TPlace> places);

  // The places for this run of the program; `chosenFolder` is the --data folder or empty. Needs
  // the application object (the program's own folder).
  static TDataFolders ForProgram(const std::string& chosenFolder);
  // The working directory alone.
  static TDataFolders WorkingDirectory();

  const std::vector<TPlace>& Places() const { return Folders; }
  // The path of the file in the first place that holds it; empty when none does. In the working
  // directory the plain name is returned, as the console has always opened it.
  std::string Find(const std::string& fileName) const;
  // The same for anything of that name, a folder included: what the user put there in place of a
  // file, to be reported rather than passed over.
  std::string FindEntry(const std::string& fileName) const;
  // The places as lines for a message: "  <folder> (<role>)".
  std::string Describe() const;

 private:
  std::vector<TPlace> Folders;
};

// The user's data folder: $XDG_DATA_HOME/corvandel, else ~/.local/share/corvandel (on Windows the
// local application data folder).
std::string UserDataFolder();
// The sample installed beside the program: <program's folder>/<bin to data>/corvandel/sample.
std::string InstalledSampleFolder();

}  // namespace corvandel
