#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvandel-fgbridge/TFgWorldState.h"

namespace corvandel {

// The outcome of a remove-aiobject command, confirmed by reading the aircraft's node again.
struct TFgRemovalResult {
  std::int32_t FgId = 0;
  bool Removed = false;
  std::string Detail;  // how it was confirmed, or why it failed
};

// The outcome of showing a text on FlightGear's screen.
struct TFgTextResult {
  bool Shown = false;
  std::string Detail;
};

// What the reader delivered since the last take.
struct TFgDelivery {
  std::optional<TFgWorldState> State;  // the latest read; earlier ones are dropped
  std::optional<std::string> Failure;  // why the latest read failed, when it failed after the latest state
  std::vector<TFgRemovalResult> Removals;
  std::vector<TFgTextResult> Texts;
  bool IsEmpty() const { return !State && !Failure && Removals.empty() && Texts.empty(); }
};

// Hands the FlightGear reader's results from its thread to the thread that serves the clients, which
// takes them when told (the notification runs on the posting thread and must not block).
class TFgInbox {
 public:
  void SetNotify(std::function<void()> notify);

  void PostState(TFgWorldState state);
  void PostFailure(std::string reason);
  void PostRemoval(TFgRemovalResult result);
  void PostText(TFgTextResult result);

  TFgDelivery Take();

 private:
  void Notify(std::unique_lock<std::mutex>& lock);

  std::mutex Mutex;
  TFgDelivery Pending;
  std::function<void()> NotifyFunction;
};

}  // namespace corvandel
