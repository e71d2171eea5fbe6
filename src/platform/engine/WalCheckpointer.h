#pragma once
// Folds a WAL-mode SQLite store's log back into its file on a thread of its
// own, over a connection of its own, so the thread that commits pays one log
// sync a commit and never a checkpoint's syncs. Attached to the committing
// connection it takes the place of SQLite's automatic checkpoint: once a
// commit leaves 1,000 pages in the log (SQLite's own threshold), and every
// 100 more, it wakes and runs a passive checkpoint, which neither waits for
// nor blocks a commit. The log starts over at the next commit that begins
// after one has folded it all in (that commit syncs the log's new header
// too). A writer that never pauses never begins after one, so past 4,000
// pages the commit folds the log in itself, as SQLite would have at 1,000. A kill in
// the middle of a checkpoint leaves the store as it was: SQLite replays or
// ignores the log on the next open.

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace pc {

class WalCheckpointer {
 public:
  // `writer` is the committing connection of the store `file`; it must outlive this.
  WalCheckpointer(sqlite3* writer, std::filesystem::path file);
  // Detaches from the writer and joins the thread, so the writer's close is
  // the last one and folds the log in as SQLite does at the end.
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // No checkpoint is asked for or running: what a writer whose commits come
  // a little apart, as frames do, finds before each commit.
  bool Idle();

  static constexpr int kPages = 1000;
  static constexpr int kInlinePages = 4 * kPages;

 private:
  static int OnCommit(void* self, sqlite3*, const char*, int pages);
  void Run();

  sqlite3* m_writer;
  std::filesystem::path m_file;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_due = false;
  bool m_running = false;
  int m_nextAt = kPages;  // the committing thread's: the log's pages that wake the next checkpoint
  std::atomic<bool> m_noConnection{false};  // the thread could not open one: checkpoints run in the commit
  bool m_stop = false;
  std::thread m_thread;  // last: starts once everything above exists
};

}  // namespace pc
