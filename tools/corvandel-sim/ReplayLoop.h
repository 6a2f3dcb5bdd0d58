#pragma once

// The replay's main loop over the POSIX module server, for the program and its benchmark: wait for
// clients and their requests until the next recorded moment is due, then play what is due.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "corvandel-sim/TReplay.h"
#include "simlink/TPosixModuleServer.h"

namespace corvandel {

// Runs until the server is stopped (true) or the recording fails (false, with a message).
// `clockMs` is a monotonic clock in milliseconds, the one the replay was started on.
inline bool RunReplayLoop(TPosixModuleServer& server, TReplay& replay, const std::function<std::int64_t()>& clockMs,
                          std::string& error) {
  for (;;) {
    const std::int64_t wait = replay.MsUntilDue(clockMs());
    if (!server.RunOnce(wait < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(wait, INT_MAX)))) return true;
    // The network relay's listener may work on the module from its own thread.
    if (!server.WithModuleLocked([&] { return replay.Advance(clockMs(), error); })) return false;
    replay.NoteClientCount(server.ClientCount());
  }
}

}  // namespace corvandel
