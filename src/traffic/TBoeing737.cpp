/*
 * Stores the link and seeds the C random generator from the clock.
 */
#include "traffic/TBoeing737.h"

#include <cstdlib>
#include <ctime>

namespace corvandel {

TBoeing737::TBoeing737(TLinkThread* link) : Link(link) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
}

}  // namespace corvandel
