/*
 * Polls FlightGear's HTTP interface on a worker thread and posts what it reads into the inbox.
 * Each cycle sends all kFgRequestCount requests at once and builds one world state when every one
 * has answered. It then looks up the airports the traffic names that are still unknown, posts the
 * state with a shared snapshot of the known airports, and starts the next cycle CycleMs after the
 * last one began. Removal commands and ATC texts are sent alongside the cycles, and a removal is
 * confirmed by reading the aircraft's node again. TFgReader's methods only queue calls onto the
 * worker, and calls before Start or after Stop are dropped.
 */
#include "corvandel-fgbridge/TFgReader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "corvandel-fgbridge/FgReplies.h"

namespace corvandel {

namespace {

using TClock = std::chrono::steady_clock;

// Larger replies are not FlightGear's; the download is cut.
constexpr qint64 kLargestReply = 16 * 1024 * 1024;
// At most this many airports are looked up (FlightGear's traffic flies between a few dozen).
constexpr std::size_t kAirportLimit = 2000;
// Pause between reads of a removed aircraft's node while Confirm waits for it to go.
constexpr int kConfirmIntervalMs = 200;

// What came back for one request.
struct TAnswer {
  bool Ok = false;  // a reply with status 200
  int Status = 0;   // the HTTP status, 0 without one
  QByteArray Body;
  std::string Error;  // why it failed
};

// Airport codes go into a URL: only letters and digits.
bool SoundAirportCode(const std::string& code) {
  // Up to eight ASCII letters or digits, so the code needs no escaping in the query; "EDDF"
  // passes, "ED-DF" fails.
  if (code.empty() || code.size() > 8) return false;
  for (const char c : code) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::string Seconds(int milliseconds) {
  // Rounds to tenths: 1249 ms gives 12 tenths and "1.2 s"; 2000 ms gives 20 and "2 s", with no
  // decimal.
  const int tenths = (milliseconds + 50) / 100;
  return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

}  // namespace

// Lives on the reader's thread; everything it does runs there.
class TFgReader::TWorker : public QObject {
 public:
  TWorker(const TSettings& settings, TFgInbox& inbox) : Settings(settings), Inbox(inbox) {}

  void Begin() {
    Manager = new QNetworkAccessManager(this);
    // No proxy, so requests go straight to the configured FlightGear address.
    Manager->setProxy(QNetworkProxy::NoProxy);
    StartCycle();
  }

  void End() {
    Stopping = true;
    if (Manager == nullptr) return;
    // Replies still on their way end quietly.
    for (QNetworkReply* reply : Manager->findChildren<QNetworkReply*>()) {
      // Disconnecting first keeps abort from firing the finished handlers, so no callback reaches
      // the inbox; deleting the manager also deletes the replies it parents.
      reply->disconnect();
      reply->abort();
    }
    delete Manager;
    Manager = nullptr;
  }

  void Remove(std::int32_t fgId, int nodeIndex) {
    if (Stopping) return;
    // The body is {"name":"","children":[{"name":"id","value":fgId}]}, which names the AI object
    // by its id.
    QJsonObject idNode{{QStringLiteral("name"), QStringLiteral("id")}, {QStringLiteral("value"), fgId}};
    QJsonObject command{{QStringLiteral("name"), QString()}, {QStringLiteral("children"), QJsonArray{idNode}}};
    const QByteArray body = QJsonDocument(command).toJson(QJsonDocument::Compact);
    const TClock::time_point asked = TClock::now();
    Send("/run.cgi?value=remove-aiobject", &body, [this, fgId, nodeIndex, asked](const TAnswer& answer) {
      // FlightGear answers this command with a failure status even when it worked.
      if (answer.Status == 0) {
        Inbox.PostRemoval({fgId, false, "FlightGear did not take the command: " + answer.Error});
        return;
      }
      Confirm(fgId, nodeIndex, asked);
    });
  }

  void Text(const QByteArray& latin1) {
    if (Stopping) return;
    const QJsonObject value{{QStringLiteral("value"), QString::fromLatin1(latin1)}};
    const QByteArray body = QJsonDocument(value).toJson(QJsonDocument::Compact);
    Send("/json/sim/messages/atc", &body, [this](const TAnswer& answer) {
      if (!answer.Ok) Inbox.PostText({false, "/sim/messages/atc: " + answer.Error});
    });
  }

  void Airport(const std::string& icao) {
    // Only stored here; the next cycle's LookUpMissingAirports sends the request. Unsound codes
    // are dropped.
    if (SoundAirportCode(icao)) Wanted.insert(icao);
  }

 private:
  void Send(const std::string& path, const QByteArray* postBody, std::function<void(const TAnswer&)> done) {
    if (Manager == nullptr) return;
    // StrictMode turns a malformed path into an invalid URL instead of repairing it.
    QNetworkRequest request(QUrl(QString::fromStdString(Settings.BaseUrl + path), QUrl::StrictMode));
    request.setTransferTimeout(Settings.TimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Redirects are not followed; a redirect comes back with its 3xx status and counts as a
    // failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (postBody != nullptr) {
      request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
      reply = Manager->post(request, *postBody);
    } else {
      reply = Manager->get(request);
    }
    // Shared by both handlers: abort() ends in finished, which must tell a size cut from other
    // failures.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
      if (received > kLargestReply && !*tooLarge) {
        *tooLarge = true;
        reply->abort();
      }
    });
    const TClock::time_point sent = TClock::now();
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge, sent, path, done]() {
      reply->deleteLater();
      TAnswer answer;
      // A missing status attribute converts to 0.
      answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (*tooLarge) {
        // Forced to 0 so that callers such as Remove treat a cut download as no reply at all.
        answer.Status = 0;
        answer.Error = "reply larger than " + std::to_string(kLargestReply) + " bytes";
      } else if (reply->error() == QNetworkReply::NoError && answer.Status == 200) {
        answer.Ok = true;
        answer.Body = reply->readAll();
      } else if (answer.Status != 0) {
        answer.Error = "HTTP " + std::to_string(answer.Status);
      } else {
        switch (reply->error()) {
          case QNetworkReply::ConnectionRefusedError:
            answer.Error = "connection refused";
            break;
          case QNetworkReply::OperationCanceledError:
          // A transfer time-out and a cancel both read as no answer, timed from sending.
          case QNetworkReply::TimeoutError:
            answer.Error = "no answer within " + Seconds(static_cast<int>(
                                                      std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          TClock::now() - sent)
                                                          .count()));
            break;
          case QNetworkReply::RemoteHostClosedError:
            answer.Error = "FlightGear closed the connection";
            break;
          default:
            answer.Error = reply->errorString().toStdString();
            break;
        }
      }
      // Names the request without its query: "/navdb?q=airport&id=EDDF" adds " (/navdb)".
      if (!answer.Ok) answer.Error += " (" + path.substr(0, path.find('?')) + ")";
      // Once End has run no callback runs, so nothing is posted while stopping.
      if (!Stopping) done(answer);
    });
  }

  // --- One read ----------------------------------------------------------------------------------

  void StartCycle() {
    if (Stopping) return;
    CycleStart = TClock::now();
    Bodies = TFgReplyBodies{};
    FirstFailure.clear();
    // Counts down in each callback; whatever the outcomes, FinishReads runs once, when the last
    // request has answered.
    Outstanding = static_cast<int>(kFgRequestCount);
    for (std::size_t i = 0; i < kFgRequestCount; ++i) {
      const auto request = static_cast<TFgRequest>(i);
      Send(FgRequestPath(request), nullptr, [this, i, request](const TAnswer& answer) {
        // The traffic is as old as FlightGear's answer with it.
        if (request == TFgRequest::AiModels) ModelsAnswered = TClock::now();
        if (answer.Ok) {
          Bodies[i] = answer.Body.toStdString();
        } else if (FgRequestRequired(request) && FirstFailure.empty()) {
          FirstFailure = answer.Error;
        }
        if (--Outstanding == 0) FinishReads();
      });
    }
  }

  void FinishReads() {
    // A failed cycle posts only the reason and still schedules the next one.
    if (!FirstFailure.empty()) {
      Inbox.PostFailure(FirstFailure);
      ScheduleNext();
      return;
    }
    CycleState = TFgWorldState{};
    std::string error;
    if (!BuildWorldState(Bodies, CycleState, error)) {
      Inbox.PostFailure(error);
      ScheduleNext();
      return;
    }
    CycleState.ReadAt = ModelsAnswered;
    LookUpMissingAirports();
  }

  void LookUpMissingAirports() {
    // The codes the bridge asked for, plus every departure and arrival of the traffic; the set
    // drops duplicates.
    std::set<std::string> needed = Wanted;
    for (const TFgAiAircraft& aircraft : CycleState.Ai.Aircraft) {
      needed.insert(aircraft.Departure);
      needed.insert(aircraft.Arrival);
    }
    const TClock::time_point now = TClock::now();
    AirportsOutstanding = 0;
    for (const std::string& code : needed) {
      // Skipped: unsound codes, ones already known or asked for, and ones whose failed look-up is
      // still waiting for its RetryAt time.
      if (!SoundAirportCode(code) || Airports.count(code) != 0 || InFlight.count(code) != 0) continue;
      if (const auto retry = RetryAt.find(code); retry != RetryAt.end() && now < retry->second) continue;
      // Once known plus asked airports reach the limit, no more are asked for in this cycle.
      if (Airports.size() + InFlight.size() >= kAirportLimit) break;
      InFlight.insert(code);
      ++AirportsOutstanding;
      Send("/navdb?q=airport&id=" + code, nullptr, [this, code](const TAnswer& answer) {
        InFlight.erase(code);
        TFgAirport airport;
        std::string error;
        if (answer.Ok && ParseNavdbAirport(answer.Body.toStdString(), code, airport, error)) {
          Airports[code] = std::move(airport);
          // A new airport makes PostCycle copy the table afresh; until then every posted state
          // shares one snapshot.
          Snapshot.reset();
          RetryAt.erase(code);
        } else {
          RetryAt[code] = TClock::now() + std::chrono::milliseconds(Settings.AirportRetryMs);
          // The problem goes out with this cycle's state, and the bridge logs each kind at most
          // once a minute.
          CycleState.Problems.push_back("airport " + code + " not looked up: " + (answer.Ok ? error : answer.Error));
        }
        if (--AirportsOutstanding == 0) PostCycle();
      });
    }
    // With no look-up sent, the state is posted at once; otherwise the last answer posts it.
    if (AirportsOutstanding == 0) PostCycle();
  }

  void PostCycle() {
    if (!Snapshot) Snapshot = std::make_shared<const TFgAirports>(Airports);
    CycleState.Airports = Snapshot;
    Inbox.PostState(std::move(CycleState));
    CycleState = TFgWorldState{};
    ScheduleNext();
  }

  void ScheduleNext() {
    if (Stopping) return;
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - CycleStart).count();
    // The next start is CycleMs after this one began: with 1000 ms and 300 spent it waits 700 ms,
    // and with 1200 spent it starts at once.
    const int wait = static_cast<int>(std::max<long long>(0, Settings.CycleMs - spent));
    QTimer::singleShot(wait, this, [this] { StartCycle(); });
  }

  // --- Removal ---------------------------------------------------------------------------------

  void Confirm(std::int32_t fgId, int nodeIndex, TClock::time_point asked) {
    // %5B and %5D are the brackets of aircraft[n], encoded for the strict URL.
    const std::string path = "/json/ai/models/aircraft%5B" + std::to_string(nodeIndex) + "%5D?d=1";
    Send(path, nullptr, [this, fgId, nodeIndex, asked](const TAnswer& answer) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - asked).count();
      TFgValues values;
      std::string error;
      // A 404 means the node no longer exists, which counts as removed.
      if (answer.Status == 404) {
        Inbox.PostRemoval({fgId, true, "the node is gone after " + std::to_string(waited) + " ms"});
        return;
      }
      if (answer.Ok && ParsePropertyValues(answer.Body.toStdString(), values, error)) {
        const std::optional<bool> valid = FlagValue(values, "valid");
        const std::optional<double> id = NumberValue(values, "id");
        // valid false, or an id that no longer matches because the node now holds another
        // aircraft, also counts as removed.
        if ((valid && !*valid) || (id && *id != fgId)) {
          Inbox.PostRemoval({fgId, true, "valid false after " + std::to_string(waited) + " ms"});
          return;
        }
      }
      // The wait runs from the command, not from the first read; past RemovalConfirmMs the removal
      // is reported as failed.
      if (waited >= Settings.RemovalConfirmMs) {
        Inbox.PostRemoval(
            {fgId, false,
             answer.Ok ? "still valid after " + std::to_string(waited) + " ms" : "not confirmed: " + answer.Error});
        return;
      }
      // Reads again every 200 ms until one of the cases above ends it.
      QTimer::singleShot(kConfirmIntervalMs, this, [this, fgId, nodeIndex, asked] { Confirm(fgId, nodeIndex, asked); });
    });
  }

  TSettings Settings;
  TFgInbox& Inbox;
  QNetworkAccessManager* Manager = nullptr;
  bool Stopping = false;
  TClock::time_point CycleStart;
  TClock::time_point ModelsAnswered;
  TFgReplyBodies Bodies;
  std::string FirstFailure;
  int Outstanding = 0;
  TFgWorldState CycleState;
  int AirportsOutstanding = 0;
  TFgAirports Airports;
  // An unchanging copy handed to the posted states; it is reset whenever Airports gains an entry.
  std::shared_ptr<const TFgAirports> Snapshot;
  std::map<std::string, TClock::time_point> RetryAt;
  std::set<std::string> InFlight;
  std::set<std::string> Wanted;
};

struct TFgReader::TThread {
  QThread Thread;
  TWorker* Worker = nullptr;
};

TFgReader::TFgReader(TSettings settings, TFgInbox& inbox) : Settings(std::move(settings)), Inbox(inbox) {}

TFgReader::~TFgReader() {
  Stop();
}

void TFgReader::Start() {
  // A second Start does nothing.
  if (Thread) return;
  Thread = std::make_unique<TThread>();
  Thread->Thread.setObjectName(QStringLiteral("flightgear-reader"));
  Thread->Worker = new TWorker(Settings, Inbox);
  // The worker's handlers and timers run on the new thread; Begin is queued there, so the network
  // manager is created on it too.
  Thread->Worker->moveToThread(&Thread->Thread);
  Thread->Thread.start();
  TWorker* worker = Thread->Worker;
  QMetaObject::invokeMethod(worker, [worker] { worker->Begin(); }, Qt::QueuedConnection);
}

void TFgReader::Stop() {
  if (!Thread) return;
  TWorker* worker = Thread->Worker;
  // Waits until End has run on the worker's thread, so replies are aborted and the manager deleted
  // before the thread stops.
  QMetaObject::invokeMethod(worker, [worker] { worker->End(); }, Qt::BlockingQueuedConnection);
  Thread->Thread.quit();
  Thread->Thread.wait();
  // Deleted only after its thread has finished.
  delete worker;
  Thread.reset();
}

void TFgReader::RemoveAiObject(std::int32_t fgId, int nodeIndex) {
  if (!Thread) return;
  TWorker* worker = Thread->Worker;
  QMetaObject::invokeMethod(worker, [worker, fgId, nodeIndex] { worker->Remove(fgId, nodeIndex); },
                            Qt::QueuedConnection);
}

void TFgReader::ShowAtcText(std::string text) {
  if (!Thread) return;
  TWorker* worker = Thread->Worker;
  // The bytes pass unchanged; Text reads them as Latin-1.
  const QByteArray latin1 = QByteArray::fromStdString(text);
  QMetaObject::invokeMethod(worker, [worker, latin1] { worker->Text(latin1); }, Qt::QueuedConnection);
}

void TFgReader::LookUpAirport(std::string icao) {
  if (!Thread) return;
  TWorker* worker = Thread->Worker;
  QMetaObject::invokeMethod(worker, [worker, icao] { worker->Airport(icao); }, Qt::QueuedConnection);
}

}  // namespace corvandel
