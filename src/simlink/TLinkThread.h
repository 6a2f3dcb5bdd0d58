#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "simlink/TFSUIPC.h"
#include "simlink/TFSUIPCTransport.h"

namespace corvandel {

// How the module has been answering, as the link thread saw it.
struct TLinkHealth {
  // The module did not answer the last exchange, or has kept one waiting longer than
  // TLinkThread::kAnswerOverdueMs.
  bool Failing = false;
  // Since when (wall clock): the start of the first exchange it left unanswered.
  std::chrono::system_clock::time_point FailingSince{};
  // The module the link was opened to is gone for good (it ended, or a new module instance took its
  // place): only opening the link again reaches the simulator.
  bool ModuleGone = false;
};

// The simulator link's own thread. It owns the client and every exchange with the module: callers
// hand it jobs, which run one after another in the order handed in, and never wait for them. When
// a job has run, its continuation goes to the poster given at construction, which carries it to the
// caller's thread (the console posts it into its event loop); continuations of jobs handed in before
// the last Abandon are dropped, on this side and on the poster's.
//
//   TLinkThread link(transport, [](TLinkThread::TDone done) { PostToMyThread(std::move(done)); });
//   auto value = std::make_shared<std::uint32_t>(0);
//   link.Submit([value](TFSUIPC& client) { client.Read(0x3304, 4, value.get()); client.Process(); },
//               [value] { Show(*value); });
//
// Jobs share nothing with the caller's thread but what they capture; results travel in captured
// shared buffers that the continuation reads. Abandon frees the thread from an exchange that hangs
// (the transport gives up its wait), so that closing the link and shutting down never wait on the
// module for long.
class TLinkThread {
 public:
  using TJob = std::function<void(TFSUIPC& client)>;
  using TDone = std::function<void()>;
  using TPoster = std::function<void(TDone done)>;
  // Whether a continuation runs when its job was abandoned (or dropped before it ran).
  enum class TDelivery {
    UnlessAbandoned,  // results that no longer matter after Abandon (a poll, a key check)
    Always,           // an outcome the caller must learn either way (a message sent or not)
  };

  // An exchange unanswered for this long counts as failing before it times out.
  static constexpr std::int64_t kAnswerOverdueMs = 1000;
  // Shutdown waits this long for the closing exchanges before it abandons them.
  static constexpr std::int64_t kShutdownPatienceMs = 3000;

  // `transport` is used from the link thread only (and abandoned from the caller's); it must
  // outlive this object.
  TLinkThread(TFSUIPCTransport& transport, TPoster poster);
  // Shuts down (see Shutdown).
  ~TLinkThread();
  TLinkThread(const TLinkThread&) = delete;
  TLinkThread& operator=(const TLinkThread&) = delete;

  // Queues `job`; after it ran, `done` (if any) goes to the poster. Never blocks.
  void Submit(TJob job, TDone done = {}, TDelivery delivery = TDelivery::UnlessAbandoned);
  // Drops every queued job, makes the running one give up its exchange at once, and drops their
  // continuations, including those already posted and not yet run, except those to be delivered
  // always (they run without their job when it was dropped). Later jobs run normally.
  void Abandon();
  // Counts Abandon calls: a job handed in under another count has been abandoned. Caller's thread.
  std::uint64_t Generation() const { return CurrentGeneration->load(); }
  // Queues closing the link: the module's hot-key slots are freed while the module answers; a link
  // to a module that does not answer, or is gone, is only dropped.
  void Close();
  // Abandons what is queued or running, closes the link as Close does, then ends the thread. Waits
  // at most kShutdownPatienceMs for the closing before it abandons that too. Harmless when done
  // already.
  void Shutdown();

  // Nothing queued or running, and every continuation handed to the poster has run or was dropped.
  bool Idle() const;
  // Whether the module answers; safe from any thread.
  TLinkHealth Health() const;
  // Forgets failures seen so far (a new link starts healthy). Called on the caller's thread.
  void ResetHealth();

 private:
  class TWatchedTransport;
  struct TTask {
    TJob Job;
    TDone Done;
    std::uint64_t Generation = 0;
    TDelivery Delivery = TDelivery::UnlessAbandoned;
  };

  void Run();
  // Hands `done` to the poster; it runs there unless an Abandon came after `generation` (with
  // `always` it runs in any case).
  void Post(TDone done, std::uint64_t generation, bool always);

  std::unique_ptr<TWatchedTransport> Watched;
  TFSUIPC Client;
  TPoster Poster;

  mutable std::mutex Lock;
  std::condition_variable Wake;
  std::condition_variable Finished;
  std::deque<TTask> Queue;
  bool Running = false;  // a job runs now
  bool Stopping = false;
  // Continuations handed out that have not run (or been dropped) yet.
  std::shared_ptr<std::atomic<std::int64_t>> Unfinished;
  // Counts Abandon calls; a continuation runs only while it is the generation of its job.
  std::shared_ptr<std::atomic<std::uint64_t>> CurrentGeneration;
  std::thread Thread;
};

}  // namespace corvandel
