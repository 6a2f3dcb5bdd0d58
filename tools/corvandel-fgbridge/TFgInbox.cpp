/*
 * Gathers the reader's results under one mutex into a single pending delivery, which Take hands
 * over whole and replaces with an empty one. Each post wakes the serving thread through the
 * notification.
 */
#include "corvandel-fgbridge/TFgInbox.h"

namespace corvandel {

void TFgInbox::SetNotify(std::function<void()> notify) {
  const std::lock_guard<std::mutex> lock(Mutex);
  NotifyFunction = std::move(notify);
}

void TFgInbox::PostState(TFgWorldState state) {
  std::unique_lock<std::mutex> lock(Mutex);
  Pending.State = std::move(state);
  // A failure posted before this state is older than it, so it goes; Failure survives only when it
  // came after the latest state.
  Pending.Failure.reset();
  Notify(lock);
}

void TFgInbox::PostFailure(std::string reason) {
  std::unique_lock<std::mutex> lock(Mutex);
  Pending.Failure = std::move(reason);
  Notify(lock);
}

void TFgInbox::PostRemoval(TFgRemovalResult result) {
  std::unique_lock<std::mutex> lock(Mutex);
  Pending.Removals.push_back(std::move(result));
  Notify(lock);
}

void TFgInbox::PostText(TFgTextResult result) {
  std::unique_lock<std::mutex> lock(Mutex);
  Pending.Texts.push_back(std::move(result));
  Notify(lock);
}

TFgDelivery TFgInbox::Take() {
  const std::lock_guard<std::mutex> lock(Mutex);
  TFgDelivery delivery = std::move(Pending);
  Pending = TFgDelivery{};
  return delivery;
}

void TFgInbox::Notify(std::unique_lock<std::mutex>& lock) {
  // Copied under the lock, then called unlocked, so a notification that takes or posts does not
  // deadlock on Mutex.
  const std::function<void()> notify = NotifyFunction;
  lock.unlock();
  if (notify) notify();
}

}  // namespace corvandel
