#pragma once

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace corvandel::bench {

// The world-scale airport file from the shared data folder, or the one $CORVANDEL_WORLD_FILE names
// (plain or gzip, for example a world file written by corvandel-import), unpacked into memory.
inline std::string ReadWorldFile() {
  const char* named = std::getenv("CORVANDEL_WORLD_FILE");
  const std::string path = named != nullptr && *named != '\0'
                               ? std::string(named)
                               : std::string(CORVANDEL_SHARED_DATA) + "/world.xml.gz";
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  std::string text;
  char buffer[1 << 16];
  int count = 0;
  while ((count = gzread(file, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(count));
  gzclose(file);
  if (count < 0) throw std::runtime_error("cannot unpack " + path);
  return text;
}

// The same document with only the first so many airports (the world file writes one airport
// element per line at an indentation of one blank); the beacon groups stay whole.
inline std::string FirstAirports(const std::string& world, int airports) {
  const std::size_t groupEnd = world.find("\n</");
  std::size_t position = world.find("\n <");
  for (int i = 0; i < airports && position < groupEnd; ++i) {
    do {
      position = world.find("\n <", position + 1);
    } while (position < groupEnd && world[position + 3] == '/');
  }
  if (position >= groupEnd) return world;
  return world.substr(0, position) + world.substr(groupEnd);
}

}  // namespace corvandel::bench
