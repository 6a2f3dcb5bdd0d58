#pragma once

// Carries the link thread's continuations to the test's own thread: the poster collects them, and
// Drain runs them there until the link has nothing left to do. Declare the pump before the link
// thread, so that it outlives it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "simlink/TLinkThread.h"

namespace corvandel {

class TLinkPump {
 public:
  TLinkThread::TPoster Poster() {
    return [this](TLinkThread::TDone done) {
      {
        std::lock_guard<std::mutex> guard(Lock);
        Pending.push_back(std::move(done));
      }
      Arrived.notify_one();
    };
  }

  // Runs the continuations on this thread as they come until the link is idle; false when that
  // takes longer than `timeout`.
  bool Drain(const TLinkThread& link, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      std::deque<TLinkThread::TDone> ready;
      {
        std::unique_lock<std::mutex> lock(Lock);
        // Jobs without a continuation finish silently: look again at least every millisecond.
        Arrived.wait_for(lock, std::chrono::milliseconds(1), [this] { return !Pending.empty(); });
        ready.swap(Pending);
      }
      for (auto& done : ready)
        done();
      if (ready.empty() && link.Idle()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
  }

 private:
  std::mutex Lock;
  std::condition_variable Arrived;
  std::deque<TLinkThread::TDone> Pending;
};

}  // namespace corvandel
