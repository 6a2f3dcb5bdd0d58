/*
 * A single default instance, built on the first call and kept until exit.
 */
#include "radar/TDisplaySettings.h"

namespace corvandel {

const TDisplaySettings& DefaultDisplaySettings() {
  static const TDisplaySettings defaults;
  return defaults;
}

}  // namespace corvandel
