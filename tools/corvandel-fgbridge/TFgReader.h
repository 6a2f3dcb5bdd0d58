#pragma once

#include <memory>
#include <string>

#include "corvandel-fgbridge/TFgBridge.h"
#include "corvandel-fgbridge/TFgInbox.h"

namespace corvandel {

// Reads FlightGear over its HTTP/JSON property server on a thread of its own: every cycle sends the
// requests of one read at once (the bulk read of /ai/models and the few own-aircraft, time, COM1,
// weather and key values, see FgReplies.h), looks up airports it has not seen in FlightGear's
// navigation data, and posts the state, or why the read failed, to the inbox. It also carries out
// the bridge's commands: remove-aiobject with its confirmation, the ATC text, airport look-ups.
// Requests that get no answer within the time-out fail, so that a stopped or slow FlightGear never
// holds the reader for long. Needs a QCoreApplication in the process.
class TFgReader : public TFgCommands {
 public:
  struct TSettings {
    std::string BaseUrl = "http://localhost:8080";
    int CycleMs = 500;                // a new read at most this often
    int TimeoutMs = 2500;             // a request without an answer by then fails
    int RemovalConfirmMs = 3000;      // how long a removal is confirmed by reading
    int AirportRetryMs = 30000;       // a failed airport look-up is tried again after this
  };

  TFgReader(TSettings settings, TFgInbox& inbox);
  ~TFgReader() override;
  TFgReader(const TFgReader&) = delete;
  TFgReader& operator=(const TFgReader&) = delete;

  // Starts the thread and the first read; Stop (also done by the destructor) ends both.
  void Start();
  void Stop();

  // From any thread.
  void RemoveAiObject(std::int32_t fgId, int nodeIndex) override;
  void ShowAtcText(std::string text) override;
  void LookUpAirport(std::string icao) override;

 private:
  class TWorker;
  struct TThread;
  TSettings Settings;
  TFgInbox& Inbox;
  std::unique_ptr<TThread> Thread;
};

}  // namespace corvandel
