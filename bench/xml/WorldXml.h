#pragma once

// The world-scale airport file used by the XML benchmarks, read from the shared data folder.

#include <string>
#include <string_view>

namespace corvandel::bench {

// Path of world.xml.gz beside the project.
std::string WorldXmlGzPath();
// The unpacked file; empty when it cannot be read.
std::string ReadWorldXml();
// Unpacks world.xml.gz into a file, a block at a time; with forPugixml the file gets the copy
// pugixml accepts (see PugixmlCopy). False when it cannot be read or written.
bool UnpackWorldXml(const std::string& path, bool forPugixml);
// pugixml refuses tag names that begin with a digit (the runway designators "09", "27L", ...);
// its copy puts an "R" in front of such names in start and end tags. Everything else is unchanged.
std::string PugixmlCopy(std::string_view text);

}  // namespace corvandel::bench
