/*
 * Keeps the given bytes in a file in the temporary folder for as long as the object lives. The
 * path is fixed at construction and the file is removed in the destructor, so copying is deleted
 * to keep one owner per file.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace corvandel {

// A file in the temporary folder holding the given bytes, removed again when the object goes.
class TTempFile {
 public:
  explicit TTempFile(std::string_view bytes) {
    // The counter makes each object's name distinct within a run, and the per-process random
    // number makes clashes with other runs unlikely.
    static std::atomic<unsigned> counter{0};
    static const unsigned run = std::random_device{}();
    PathName = (std::filesystem::temp_directory_path() /
                ("corvandel-xml-" + std::to_string(run) + "-" + std::to_string(counter++) + ".xml"))
                   .string();
    std::ofstream out(PathName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~TTempFile() {
    std::error_code ignored;
    std::filesystem::remove(PathName, ignored);
  }

  const std::string& Path() const { return PathName; }

 private:
  std::string PathName;
};

}  // namespace corvandel
