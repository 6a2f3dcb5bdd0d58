#pragma once

namespace corvandel {

class TFSUIPC;

// The own-aircraft model the main window keeps over the link. It seeds the run-time library's
// pseudo-random generator from the clock when created and has no other behaviour.
class TBoeing737 {
 public:
  explicit TBoeing737(TFSUIPC* link);
  TFSUIPC* GetLink() const { return Link; }

 private:
  TFSUIPC* Link;  // not owned
};

}  // namespace corvandel
