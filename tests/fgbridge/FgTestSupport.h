#pragma once

// FlightGear's recorded replies (data/, taken from a FlightGear 2020.3 at PHNL) served by the test
// HTTP server, and a reader that reads them as it reads the real FlightGear.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "common/TFgTestServer.h"
#include "corvandel-fgbridge/FgReplies.h"
#include "corvandel-fgbridge/TFgInbox.h"
#include "corvandel-fgbridge/TFgReader.h"

namespace corvandel {

inline std::string FgTestFile(const std::string& name) {
  std::ifstream file(std::string(CORVANDEL_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_TRUE(file.good() || file.eof()) << name;
  return text.str();
}

// The test server answering as the recorded FlightGear: every request of a read, and the navigation
// data of the five Hawaiian airports; FlightGear's empty answer for every other airport.
class TRecordedFlightGear {
 public:
  explicit TRecordedFlightGear(const std::string& aiModels = "ai-models-phnl.json") {
    SetAiModels(aiModels);
    const std::pair<TFgRequest, const char*> files[] = {
        {TFgRequest::Position, "position.json"},     {TFgRequest::NoseGear, "gear-wow.json"},
        {TFgRequest::LeftGear, "gear1-wow.json"},    {TFgRequest::RightGear, "gear2-wow.json"},
        {TFgRequest::Com1, "comm-frequencies.json"}, {TFgRequest::Callsign, "callsign.json"},
        {TFgRequest::Time, "time.json"},             {TFgRequest::Environment, "environment.json"},
        {TFgRequest::Metar, "metar.json"},
    };
    for (const auto& [request, file] : files)
      Server.SetRoute(FgRequestPath(request), FgTestFile(file));
    for (const char* airport : {"PHNL", "PHOG", "PHKO", "PHLI", "PHTO"})
      Server.SetRoute(std::string("/navdb?q=airport&id=") + airport,
                      FgTestFile(std::string("navdb-") + airport + ".json"));
    const std::string unknown = FgTestFile("navdb-unknown.json");
    Server.SetHandler([unknown](const TFgTestServer::TRequest& request) -> std::optional<TFgTestServer::TReply> {
      if (request.Path.rfind("/navdb?q=airport&id=", 0) == 0) return TFgTestServer::TReply{200, unknown};
      // FlightGear takes a value posted to any property and answers with an empty object.
      if (request.Method == "POST" && request.Path.rfind("/json/", 0) == 0) return TFgTestServer::TReply{200, "{}"};
      return std::nullopt;
    });
  }

  void SetAiModels(const std::string& file) {
    Server.SetRoute(FgRequestPath(TFgRequest::AiModels), FgTestFile(file));
  }
  // The pilot's key counters as FlightGear with flightgear-keys.xml answers them.
  void SetPilotKeys(int sayAgain, int roger) {
    Server.SetRoute(FgRequestPath(TFgRequest::PilotKeys),
                    "{\"path\":\"/corvandel/pilot-keys\",\"name\":\"pilot-keys\",\"type\":\"-\",\"index\":0,"
                    "\"nChildren\":2,\"children\":[{\"path\":\"/corvandel/pilot-keys/say-again\",\"name\":"
                    "\"say-again\",\"value\":" +
                        std::to_string(sayAgain) +
                        ",\"type\":\"int\",\"index\":0,\"nChildren\":0},{\"path\":\"/corvandel/pilot-keys/"
                        "roger\",\"name\":\"roger\",\"value\":" +
                        std::to_string(roger) + ",\"type\":\"int\",\"index\":0,\"nChildren\":0}]}");
  }

  TFgReader::TSettings ReaderSettings() const {
    TFgReader::TSettings settings;
    settings.BaseUrl = Server.Url();
    settings.CycleMs = 50;
    settings.TimeoutMs = 1000;
    // Generous: a loaded machine under the sanitizers takes a while for the confirming reads, and the
    // bridge's own limit (5 s) must not come first.
    settings.RemovalConfirmMs = 4000;
    return settings;
  }

  TFgTestServer Server;
};

// Waits (bounded) until the inbox holds a state that `accept` takes.
template <typename TAccept>
std::optional<TFgWorldState> WaitForState(TFgInbox& inbox, TAccept accept,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    TFgDelivery delivery = inbox.Take();
    if (delivery.State && accept(*delivery.State)) return std::move(delivery.State);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

inline std::optional<TFgWorldState> WaitForState(TFgInbox& inbox) {
  return WaitForState(inbox, [](const TFgWorldState&) { return true; });
}

}  // namespace corvandel
