#pragma once
// Commits the prefs store's frames on a thread of its own, so the game thread
// never waits on a disk sync. Frames go to the backend in the order they were
// handed over: whatever is waiting when a commit begins goes in that one
// transaction, behind what an earlier failed commit kept, each key's latest
// change only (PrefChanges), so a refusing store holds one set of changes in
// the try and one waiting behind it, never more than two changes per key. A kill therefore
// loses only frames not yet committed, never a part of one and never an
// earlier frame while a later one stays. After a failed commit the writer
// waits 1/60 s, then twice as long each time (at most 256/60 s), unless a
// save asks for a try at once. It never logs: the store reads its status on
// the game thread and reports from there.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/PrefChanges.h"
#include "platform/engine/PrefsBackend.h"

namespace pc {

class PrefsWriter {
 public:
  struct Status {
    int failures = 0;          // failed commits in a row
    uint64_t committed = 0;    // frames committed so far
    uint64_t recoveries = 0;   // times a commit succeeded after failures
    int recoveredAfter = 0;    // the failures before the last recovery
    uint64_t failureRuns = 0;  // times a commit failed after a success (or first)
    std::size_t uncommitted = 0;  // changes handed over and not yet committed, one per key per set
    bool full = false;            // the last failed commit found the device full
  };

  // `firstRetry`: the wait after the first failed commit, doubled for each further one.
  explicit PrefsWriter(PrefsBackend& backend, std::chrono::microseconds firstRetry = std::chrono::microseconds(16667));
  PrefsWriter(const PrefsWriter&) = delete;
  PrefsWriter& operator=(const PrefsWriter&) = delete;
  ~PrefsWriter() { Close(); }

  // One last try for what is waiting, then the thread ends; status() still answers.
  void Close();

  // Game thread: one frame's changes, moved out of `changes`.
  void Hand(PrefChanges& changes);
  // A try at once, even in the middle of a back-off.
  void Kick();
  // Waits until all that was handed over is committed, or a try begun after
  // this call failed. True when everything is committed.
  bool Drain();
  Status status() const;
  // False until a commit first fails: the game's frames read the status only after that.
  bool everFailed() const { return m_failing.load(std::memory_order_acquire); }
  std::string lastError() const;

 private:
  void Run();

  PrefsBackend& m_backend;
  std::chrono::microseconds m_firstRetry;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  PrefChanges m_queue;  // handed over, not yet taken
  uint64_t m_queuedFrames = 0;
  PrefChanges m_work;   // taken: changed only under the lock, read by the commit outside it
  uint64_t m_workFrames = 0;
  uint64_t m_handedFrames = 0;
  uint64_t m_attempts = 0;  // finished commit tries
  bool m_committing = false;
  bool m_kick = false;
  bool m_stop = false;
  bool m_closed = false;  // game thread only
  std::string m_lastError;
  Status m_status;
  std::atomic<bool> m_failing{false};
  std::thread m_thread;  // last: starts once everything above exists
};

}  // namespace pc
