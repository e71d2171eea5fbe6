// The prefs store's log is folded back into its file off the committing
// thread and starts over, so it stays bounded: with commits a little apart,
// as frames come, near SQLite's own 1,000 pages; with a writer that never
// pauses (which never begins a commit after a checkpoint) at 4,000 pages.
// A one-key commit adds two pages to the log.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/engine/WalCheckpointer.h"
#include "prefs/PrefsTestSupport.h"

using namespace pc;
using namespace pc::testing;

namespace {

struct LogCase {
  const char* name;
  int commits;
  std::chrono::microseconds pause;
  int mostPages;  // the log file's largest size, in pages
};

TEST(WalCheckpointer, TheLogStartsOverInsteadOfGrowingWithTheCommits) {
  const LogCase cases[] = {
      {"commits a little apart", 900, std::chrono::microseconds(1000), 1300},
      {"a writer that never pauses", 2200, std::chrono::microseconds(0), WalCheckpointer::kInlinePages + 100},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    SqliteStorage storage;
    auto backend = storage.Open();
    for (int i = 1; i <= c.commits; ++i) {
      ASSERT_TRUE(backend->Commit({{"InGameCoins", PrefValue(i)}}));
      if (c.pause.count() > 0) std::this_thread::sleep_for(c.pause);
    }
    const auto pages = fs::file_size(storage.dir.path() / "prefs.db-wal") / (4096 + 24);
    EXPECT_LE(pages, static_cast<uintmax_t>(c.mostPages)) << "without starting over it would hold " << 2 * c.commits;
    EXPECT_EQ(ToMap(storage.Open()->LoadAll()), (PrefMap{{"InGameCoins", c.commits}}));
    EXPECT_EQ(QueryOne(storage.dir.path() / "prefs.db", "PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
