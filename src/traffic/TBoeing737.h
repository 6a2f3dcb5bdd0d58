#pragma once

namespace corvandel {

class TLinkThread;

// The own-aircraft model the main window keeps over the link. It seeds the run-time library's
// pseudo-random generator from the clock when created and has no other behaviour.
class TBoeing737 {
 public:
  explicit TBoeing737(TLinkThread* link);
  TLinkThread* GetLink() const { return Link; }

 private:
  TLinkThread* Link;  // not owned
};

}  // namespace corvandel
