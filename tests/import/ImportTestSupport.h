#pragma once

// Folders and files for the importer's tests.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corvandel::importtest {

namespace fs = std::filesystem;

// The made-up apt.dat, nav.dat and fix.dat files of the reader tests.
inline std::string Fixture(const std::string& name) {
  return std::string(CORVANDEL_DAT_FIXTURES) + "/" + name;
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of its own for what a test writes, removed afterwards.
class TTempFolder {
 public:
  TTempFolder() {
    static int count = 0;
    Path = fs::temp_directory_path() /
           ("corvandel-import-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TTempFolder() { fs::remove_all(Path); }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  fs::path operator/(const std::string& name) const { return Path / name; }
  const fs::path& Root() const { return Path; }
  // The names of the files in the folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path Path;
};

}  // namespace corvandel::importtest
