#pragma once

#include "record/TRecordedPoll.h"
#include "simlink/FSOffsets.h"

#include <array>
#include <cstdint>
#include <string>

namespace corvandel {

class TFSUIPC;

// Reads one poll's worth of what a simulator shows through the link, in the batches the console's
// poll uses: the weather request for a station, the own aircraft and the time, both traffic tables
// with their supplements, the weather reply. For programs that record without a console (tests,
// benchmarks, fixtures).
class TLinkSampler {
 public:
  // The link must be open and outlive the sampler.
  TLinkSampler(TFSUIPC& link, std::string station);

  // Fills everything but the time stamp; false when an exchange failed (the poll is then partial).
  bool Sample(TRecordedPoll& poll);

 private:
  TFSUIPC& Link;
  std::string Station;
  std::array<std::uint8_t, fsoffset::kWeatherSize> WeatherBlock{};
};

}  // namespace corvandel
