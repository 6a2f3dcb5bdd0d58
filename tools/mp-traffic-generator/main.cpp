// mp-traffic-generator: made-up FlightGear multiplayer traffic for load measurements of the
// station. Replays FlightGear's captured datagrams as many pilots flying circles around a centre.
//
//   mp-traffic-generator --to 127.0.0.1:5000 [--pilots 100] [--rate 10] [--seconds 60]
//                        [--around LAT,LON] [--radius NM] [--captured FOLDER]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TMpTrafficGenerator.h"
#include "multiplayer/TUdpSocket.h"

namespace {

using namespace corvandel::multiplayer;

const char kUsage[] =
    "Usage: mp-traffic-generator --to HOST:PORT [options]\n"
    "Sends made-up FlightGear multiplayer traffic: FlightGear's captured datagrams replayed as many\n"
    "pilots flying circles around a centre.\n"
    "  --to HOST:PORT      where to send (the station's multiplayer port)\n"
    "  --pilots N          pilots (default 100)\n"
    "  --rate HZ           datagrams per pilot and second (default 10)\n"
    "  --seconds S         how long (default 60; 0: until stopped)\n"
    "  --around LAT,LON    the centre (default PHNL)\n"
    "  --radius NM         how far around it the pilots fly (default 30)\n"
    "  --captured FOLDER   the captured datagrams (default: the tests' squawk-7700)\n";

std::vector<std::vector<std::uint8_t>> ReadFolder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".bin") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::vector<std::uint8_t>> datagrams;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    datagrams.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return datagrams;
}

bool ParseNumber(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(value);
}

}  // namespace

int main(int argc, char** argv) {
  std::string to;
  double pilots = 100, rate = 10, seconds = 60, radius = 30;
  TMpTrafficSettings settings;
  std::filesystem::path captured = std::filesystem::path(CORVANDEL_CAPTURED_DATA);
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc) {
      std::cerr << option << ": a value is missing\n" << kUsage;
      return 2;
    }
    const char* value = argv[++i];
    bool understood = true;
    if (option == "--to") {
      to = value;
    } else if (option == "--pilots") {
      understood = ParseNumber(value, pilots) && pilots >= 1 && pilots <= 9999;
    } else if (option == "--rate") {
      understood = ParseNumber(value, rate) && rate > 0 && rate <= 100;
    } else if (option == "--seconds") {
      understood = ParseNumber(value, seconds) && seconds >= 0;
    } else if (option == "--radius") {
      understood = ParseNumber(value, radius) && radius > 0 && radius <= 500;
    } else if (option == "--around") {
      const std::string text = value;
      const auto comma = text.find(',');
      understood = comma != std::string::npos &&
                   ParseNumber(text.substr(0, comma).c_str(), settings.CentreLatitudeDeg) &&
                   ParseNumber(text.substr(comma + 1).c_str(), settings.CentreLongitudeDeg) &&
                   std::abs(settings.CentreLatitudeDeg) <= 85 && std::abs(settings.CentreLongitudeDeg) <= 180;
    } else if (option == "--captured") {
      captured = value;
    } else {
      std::cerr << "unknown option " << option << "\n" << kUsage;
      return 2;
    }
    if (!understood) {
      std::cerr << option << " " << value << ": not understood\n" << kUsage;
      return 2;
    }
  }
  const auto colon = to.rfind(':');
  double port = 0;
  if (colon == std::string::npos || !ParseNumber(to.substr(colon + 1).c_str(), port) || port < 1 || port > 65535) {
    std::cerr << "--to HOST:PORT is needed\n" << kUsage;
    return 2;
  }
  settings.Pilots = static_cast<int>(pilots);
  settings.RadiusNm = radius;
  TMpTrafficGenerator generator(settings, ReadFolder(captured));
  if (!generator.Ready()) {
    std::cerr << captured << ": no FlightGear datagrams to replay\n";
    return 1;
  }
  std::string error;
  TUdpAddress destination;
  TUdpSocket socket;
  if (!ResolveUdpAddress(to.substr(0, colon), static_cast<std::uint16_t>(port), destination, error) ||
      !socket.Open("0.0.0.0", 0, error)) {
    std::cerr << error << "\n";
    return 1;
  }

  // Every pilot at `rate`, the pilots spread evenly over each period.
  const int count = settings.Pilots;
  const auto step = std::chrono::duration<double>(1.0 / (rate * count));
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::uint8_t> datagram;
  std::uint64_t sent = 0, failed = 0;
  for (std::uint64_t n = 0;; ++n) {
    const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(step * double(n));
    const double timeS = std::chrono::duration<double>(due - start).count();
    if (seconds > 0 && timeS >= seconds) break;
    std::this_thread::sleep_until(due);
    generator.Datagram(static_cast<int>(n % count), timeS, datagram);
    if (socket.SendTo(destination, datagram.data(), datagram.size(), error))
      ++sent;
    else if (failed++ == 0)
      std::cerr << error << "\n";
  }
  std::cout << sent << " datagrams sent to " << destination.Text() << " (" << count << " pilots at " << rate
            << " Hz), " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}
