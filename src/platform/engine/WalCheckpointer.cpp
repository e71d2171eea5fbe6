#include "platform/engine/WalCheckpointer.h"

#include <utility>

namespace pc {

WalCheckpointer::WalCheckpointer(sqlite3* writer, std::filesystem::path file)
    : m_writer(writer), m_file(std::move(file)), m_thread([this] { Run(); }) {
  sqlite3_wal_hook(m_writer, &WalCheckpointer::OnCommit, this);
}

WalCheckpointer::~WalCheckpointer() {
  sqlite3_wal_hook(m_writer, nullptr, nullptr);
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

int WalCheckpointer::OnCommit(void* self, sqlite3* db, const char*, int pages) {
  auto* c = static_cast<WalCheckpointer*>(self);
  if (pages < c->m_nextAt - kPages) c->m_nextAt = kPages;  // the log started over
  if (pages < c->m_nextAt) return SQLITE_OK;
  // Not every commit: a checkpoint that ended after the next commit began must be tried again, but not at once.
  c->m_nextAt = pages + kPages / 10;
  if (pages >= kInlinePages || c->m_noConnection) {
    // The log only starts over at a commit that began with it all folded in, which a writer
    // that never pauses never finds: folding it in here, as SQLite itself would, keeps it bounded.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
  }
  {
    std::lock_guard lock(c->m_mutex);
    c->m_due = true;
  }
  c->m_wake.notify_one();
  return SQLITE_OK;
}

bool WalCheckpointer::Idle() {
  std::lock_guard lock(m_mutex);
  return !m_due && !m_running;
}

void WalCheckpointer::Run() {
  // Opened here, off the thread that made it: the store's launch pays nothing for it.
  // Synchronous FULL here too: the file is synced before the log may be written over.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(m_file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    db = nullptr;
    m_noConnection = true;
  }
  for (;;) {
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_due || m_stop; });
      if (m_stop) break;
      m_due = false;
      m_running = true;
    }
    if (db) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    std::lock_guard lock(m_mutex);
    m_running = false;
  }
  sqlite3_close(db);
}

}  // namespace pc
