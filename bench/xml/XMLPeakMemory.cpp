// Loads world.xml into a tree and prints the process's peak resident memory (VmHWM).
//   xml_peak_memory          TXMLObject::LoadFromFile
//   xml_peak_memory pugixml  pugixml on its copy of the file (digit-led tag names get an "R")
// The file is first unpacked to a temporary file a block at a time, so that the unpacking adds
// nothing to the peak.

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <pugixml.hpp>
#include <string>

#include "WorldXml.h"
#include "xml/TXMLObject.h"

namespace {

std::string StatusLine(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return line;
  }
  return std::string(key) + " unavailable";
}

long CountElements(const corvandel::TXMLObject& e) {
  long count = 1;
  for (int i = 0; i < e.GetChildCount(); ++i)
    count += CountElements(*e.GetChilds(i));
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const bool pugixml = argc > 1 && std::strcmp(argv[1], "pugixml") == 0;
  const auto path = std::filesystem::temp_directory_path() /
                    ("corvandel-world-" + std::to_string(getpid()) + (pugixml ? "-pugixml" : "") + ".xml");
  if (!corvandel::bench::UnpackWorldXml(path.string(), pugixml)) {
    std::cerr << "cannot unpack " << corvandel::bench::WorldXmlGzPath() << " to " << path << '\n';
    return 1;
  }
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
  std::cout << "file: " << size << " bytes\nbefore loading: " << StatusLine("VmHWM") << '\n';
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t startCpu = std::clock();
  const auto elapsed = [&] {
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - startCpu) / CLOCKS_PER_SEC;
    return std::to_string(wallMs) + " ms (processor time " + std::to_string(cpuMs) + " ms)";
  };
  if (pugixml) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8);
    std::cout << "pugixml: " << result.description() << ", loaded in " << elapsed() << '\n';
    std::cout << "after loading: " << StatusLine("VmHWM") << ", " << StatusLine("VmRSS") << '\n';
    status = result ? 0 : 1;
  } else {
    corvandel::TXMLObject doc;
    const corvandel::TXMLFileResult read = doc.LoadFromFile(path.string());
    const std::string took = elapsed();
    if (!read) {
      std::cerr << "cannot read " << path << ": " << read.Reason << '\n';
      std::filesystem::remove(path);
      return 1;
    }
    std::cout << "TXMLObject: " << corvandel::XMLErrorDescription(doc.ErrorCode, doc.ErrorPos)
              << ", loaded in " << took << ", " << CountElements(doc) - 1 << " elements\n";
    std::cout << "after loading: " << StatusLine("VmHWM") << ", " << StatusLine("VmRSS") << '\n';
    status = doc.ErrorCode == 0 ? 0 : 1;
  }
  std::filesystem::remove(path);
  return status;
}
