// The prefs store's log is folded back into its file off the committing
// thread and starts over, so it stays bounded: with commits a little apart,
// as frames come, near SQLite's own 1,000 pages; with a writer that never
// pauses (which never begins a commit after a checkpoint) at 4,000 pages.
// A one-key commit adds two pages to the log.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/WalCheckpointer.h"
#include "prefs/PrefsTestSupport.h"
#include "support/WaitFor.h"

using namespace pc;
using namespace pc::testing;

namespace {

struct LogCase {
  const char* name;
  int commits;
  bool apart;     // each commit waits until no checkpoint is asked for or running
  int mostPages;  // the log file's largest size, in pages
};

// The store's own connection, set up as the prefs store sets up its file.
struct Writer {
  explicit Writer(const fs::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
         "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);");
  }
  ~Writer() { sqlite3_close(db); }
  void Exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK); }
  sqlite3* db = nullptr;
};

TEST(WalCheckpointer, TheLogStartsOverInsteadOfGrowingWithTheCommits) {
  const LogCase cases[] = {
      {"commits a little apart", 900, true, WalCheckpointer::kPages + 10},
      {"a writer that never pauses", 2200, false, WalCheckpointer::kInlinePages + 100},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / "prefs.db";
    {
      Writer writer(file);
      WalCheckpointer checkpointer(writer.db, file);
      for (int i = 1; i <= c.commits; ++i) {
        if (c.apart) {
          ASSERT_TRUE(PollUntil([&] { return checkpointer.Idle(); }));
        }
        writer.Exec("INSERT OR REPLACE INTO prefs VALUES('InGameCoins', 0, " + std::to_string(i) + ")");
      }
      const auto pages = fs::file_size(dir.path() / "prefs.db-wal") / (4096 + 24);
      EXPECT_LE(pages, static_cast<uintmax_t>(c.mostPages)) << "without starting over it would hold " << 2 * c.commits;
    }
    EXPECT_EQ(QueryOne(file, "SELECT value FROM prefs WHERE key = 'InGameCoins'"), std::to_string(c.commits));
    EXPECT_EQ(QueryOne(file, "PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
