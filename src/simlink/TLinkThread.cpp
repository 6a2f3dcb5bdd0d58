/*
 * Runs a TFSUIPC client on a thread of its own. Submit queues tasks under the mutex and wakes Run,
 * which takes them one at a time, runs each job against the client and hands its continuation to
 * the poster. Every send goes through a watching transport that records whether the module
 * answers, so Health and Close can tell a listening module from a silent or vanished one. Abandon
 * raises a shared generation counter that each continuation checks when it finally runs on the
 * poster's thread. Unfinished counts continuations still owed, which lets Idle report that
 * everything has settled.
 */
#include "simlink/TLinkThread.h"

#include <utility>

namespace corvandel {

// The transport as the client sees it, watching every send: when it started, whether the module
// answered, and whether the window is gone. Everything but the health passes straight through.
class TLinkThread::TWatchedTransport final : public TFSUIPCTransport {
 public:
  explicit TWatchedTransport(TFSUIPCTransport& inner) : Inner(inner) {}

  TTransportHandle FindModuleWindow(const std::string& windowClass) override {
    return Inner.FindModuleWindow(windowClass);
  }
  void ReleaseWindow(TTransportHandle window) override { Inner.ReleaseWindow(window); }
  std::uint32_t RegisterMessage(const std::string& name) override { return Inner.RegisterMessage(name); }
  std::uint32_t CurrentProcessId() override { return Inner.CurrentProcessId(); }
  std::uint16_t AddAtom(const std::string& name) override { return Inner.AddAtom(name); }
  void DeleteAtom(std::uint16_t atom) override { Inner.DeleteAtom(atom); }
  TMappingStatus CreateMapping(const std::string& name, std::size_t size,
                               TTransportHandle& mapping) override {
    return Inner.CreateMapping(name, size, mapping);
  }
  std::uint8_t* MapView(TTransportHandle mapping) override { return Inner.MapView(mapping); }
  void UnmapView(std::uint8_t* view) override { Inner.UnmapView(view); }
  void CloseMapping(TTransportHandle mapping) override { Inner.CloseMapping(mapping); }
  void Sleep(std::uint32_t ms) override { Inner.Sleep(ms); }
  std::uint64_t NowMs() override { return Inner.NowMs(); }
  void Abandon() override { Inner.Abandon(); }
  void Resume() override { Inner.Resume(); }

  // The start is recorded on both clocks under the lock before the blocking inner send, and the
  // lock is released during the send, so Health on another thread can see an exchange turn overdue
  // while it still waits.
  TSendOutcome Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                    std::uint32_t timeoutMs) override {
    {
      std::lock_guard<std::mutex> guard(Lock);
      Sending = true;
      SendStarted = std::chrono::steady_clock::now();
      SendStartedWall = std::chrono::system_clock::now();
    }
    const TSendOutcome outcome = Inner.Send(window, message, atom, timeoutMs);
    std::lock_guard<std::mutex> guard(Lock);
    Sending = false;
    // A delivered send clears both flags. An undelivered one counts as a failure unless it was
    // abandoned within kAnswerOverdueMs: abandoned after 200 ms leaves health as it was, abandoned
    // after 1500 ms marks failing.
    if (outcome.Delivered) {
      // Any answer, even a refusal, shows a module that listens.
      Failing = false;
      Gone = false;
    } else if (outcome.LastError != kErrorAbandoned ||
               std::chrono::steady_clock::now() - SendStarted > std::chrono::milliseconds(kAnswerOverdueMs)) {
      // A wait abandoned early says nothing about the module; anything else is a failure.
      if (!Failing) FailingSince = SendStartedWall;
      Failing = true;
      // Only the window-gone error sets Gone; a plain time-out or another system error leaves it
      // as it was.
      if (outcome.LastError == kErrorWindowGone) Gone = true;
    }
    return outcome;
  }

  TLinkHealth Health() const {
    std::lock_guard<std::mutex> guard(Lock);
    TLinkHealth health;
    health.Failing = Failing;
    health.FailingSince = FailingSince;
    health.ModuleGone = Gone;
    // A send still blocked past kAnswerOverdueMs is reported as failing from its start, but the
    // stored flags are left alone, so an answer that comes later leaves no trace.
    if (!Failing && Sending &&
        std::chrono::steady_clock::now() - SendStarted > std::chrono::milliseconds(kAnswerOverdueMs)) {
      health.Failing = true;
      health.FailingSince = SendStartedWall;
    }
    return health;
  }

  void ResetHealth() {
    std::lock_guard<std::mutex> guard(Lock);
    Failing = false;
    Gone = false;
  }

 private:
  TFSUIPCTransport& Inner;
  mutable std::mutex Lock;
  bool Sending = false;
  std::chrono::steady_clock::time_point SendStarted{};
  std::chrono::system_clock::time_point SendStartedWall{};
  bool Failing = false;
  bool Gone = false;
  std::chrono::system_clock::time_point FailingSince{};
};

// Client is built on *Watched, so Watched must stay declared before Client. The two counters are
// shared pointers so that posted continuations can use them after this object is gone.
TLinkThread::TLinkThread(TFSUIPCTransport& transport, TPoster poster)
    : Watched(std::make_unique<TWatchedTransport>(transport)),
      Client(*Watched),
      Poster(std::move(poster)),
      Unfinished(std::make_shared<std::atomic<std::int64_t>>(0)),
      CurrentGeneration(std::make_shared<std::atomic<std::uint64_t>>(0)) {
  Thread = std::thread([this] { Run(); });
}

TLinkThread::~TLinkThread() {
  Shutdown();
}

// Unfinished goes up once for every continuation owed and comes down exactly once, when it runs or
// is dropped. After Stopping, the job is discarded and only an Always continuation is posted, at
// once.
void TLinkThread::Submit(TJob job, TDone done, TDelivery delivery) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (Stopping) {
      // The link is going away; an outcome owed is still told.
      if (done && delivery == TDelivery::Always && Poster) {
        Unfinished->fetch_add(1);
        Post(std::move(done), CurrentGeneration->load(), true);
      }
      return;
    }
    Unfinished->fetch_add(1);
    Queue.push_back(TTask{std::move(job), std::move(done), CurrentGeneration->load(), delivery});
  }
  Wake.notify_one();
}

// Queued tasks are swapped out under the lock and handled after it is released, so the poster is
// never called with the lock held. Continuations already posted see the raised generation and skip
// themselves unless they are Always.
void TLinkThread::Abandon() {
  std::deque<TTask> dropped;
  {
    std::lock_guard<std::mutex> guard(Lock);
    CurrentGeneration->fetch_add(1);
    dropped.swap(Queue);
    // Only a running job is freed; the next one starts with the transport resumed.
    if (Running) Watched->Abandon();
  }
  for (TTask& task : dropped) {
    if (task.Done && task.Delivery == TDelivery::Always && Poster) {
      Post(std::move(task.Done), task.Generation, true);
    } else {
      Unfinished->fetch_sub(1);
    }
  }
}

void TLinkThread::Close() {
  // Health is read when this job runs, not when it is queued, so failures seen by jobs ahead of it
  // count. Drop avoids hot-key writes to a module that would keep the thread waiting.
  Submit([this](TFSUIPC& client) {
    const TLinkHealth health = Watched->Health();
    if (health.Failing || health.ModuleGone) {
      client.Drop();
    } else {
      client.Close();
    }
  });
}

// Order matters here. Abandon empties the queue and frees a running job; the close job queued next
// runs with the transport resumed; Stopping lets Run end once the queue is empty. A close still
// running after kShutdownPatienceMs is abandoned so that join returns. The joinable check makes a
// second call, such as the destructor's, do nothing.
void TLinkThread::Shutdown() {
  if (!Thread.joinable()) return;
  Abandon();
  Close();
  {
    std::unique_lock<std::mutex> lock(Lock);
    Stopping = true;
    Wake.notify_all();
    const bool closed = Finished.wait_for(lock, std::chrono::milliseconds(kShutdownPatienceMs),
                                          [this] { return Queue.empty() && !Running; });
    // The module stopped answering while the slots were being freed: give up on it.
    if (!closed && Running) Watched->Abandon();
  }
  Thread.join();
}

// Unfinished includes continuations posted but not yet run on the poster's thread, so Idle stays
// false until the poster has drained them.
bool TLinkThread::Idle() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Queue.empty() && !Running && Unfinished->load() == 0;
}

TLinkHealth TLinkThread::Health() const {
  return Watched->Health();
}

void TLinkThread::ResetHealth() {
  Watched->ResetHealth();
}

void TLinkThread::Post(TDone done, std::uint64_t generation, bool always) {
  // The lambda captures the shared counters, not this, so it stays valid if the link is destroyed
  // before the poster runs it. Unfinished comes down whether or not done runs.
  Poster([done = std::move(done), generation, always, current = CurrentGeneration, unfinished = Unfinished] {
    unfinished->fetch_sub(1);
    if (always || current->load() == generation) done();
  });
}

void TLinkThread::Run() {
  for (;;) {
    TTask task;
    {
      std::unique_lock<std::mutex> lock(Lock);
      // The loop ends only when Stopping is set and the queue is empty, so jobs queued before
      // Stopping, such as the close, still run.
      Wake.wait(lock, [this] { return Stopping || !Queue.empty(); });
      if (Queue.empty()) break;  // stopping, and nothing left to do
      task = std::move(Queue.front());
      Queue.pop_front();
      Running = true;
      // Resume clears any Abandon aimed at an earlier job. Because Abandon only reaches the
      // transport while Running is set, under this same lock, it cannot land in the gap between
      // two tasks.
      Watched->Resume();
    }
    try {
      task.Job(Client);
    } catch (...) {
      // A job that fails (out of memory) loses its own results only; the link goes on.
    }
    bool post = false;
    const bool always = task.Delivery == TDelivery::Always;
    {
      std::lock_guard<std::mutex> guard(Lock);
      Running = false;
      // The generation is compared under the lock; an Abandon that comes after this check is still
      // caught by the check inside the posted lambda.
      post = task.Done && (always || task.Generation == CurrentGeneration->load()) && Poster;
    }
    if (post) {
      Post(std::move(task.Done), task.Generation, always);
    } else {
      Unfinished->fetch_sub(1);
    }
    // Wakes Shutdown after each task so it can re-check whether the queue is empty and nothing is
    // running.
    Finished.notify_all();
  }
  Finished.notify_all();
}

}  // namespace corvandel
