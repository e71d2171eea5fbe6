// The store read where nothing may be written: a data folder on a read-only
// mount, or only its store file on one. Each case runs in a child process
// with mount and user namespaces of its own, which bind the target read-only
// for that child alone, so the test needs no root and leaves no mount behind.
// No thread of the test may be running at the fork (a lock it held would
// stay held in the child for ever).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/engine/PrefsStore.h"
#include "prefs/PrefsTestSupport.h"

using namespace pc;
using namespace pc::testing;

namespace {

constexpr int kNoNamespaces = 99;

bool WriteFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// What the child saw: its exit code and what it wrote.
struct ChildRun {
  int code = -1;
  std::string report;
};

// Runs `read` in a child for which `target` is bound read-only; it returns the
// child's exit code and writes its report to the given descriptor.
template <class Read>
ChildRun WithReadOnly(const fs::path& target, Read read) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const bool isolated = unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteFile("/proc/self/setgroups", "deny") &&
                          WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                          WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
                          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                          mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                          mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (!isolated) _exit(kNoNamespaces);
    _exit(read(fds[1]));
  }
  close(fds[1]);
  ChildRun run;
  char buf[512];
  ssize_t n = 0;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) run.report.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The reading tool's open and load, reported as "key=value;..." or the error.
int ReadStore(const fs::path& folder, int out) {
  std::string report;
  int code = 0;
  try {
    PrefsStore store(OpenSqlitePrefsReadOnly(folder));
    for (const auto& [key, value] : store.values()) report += key + "=" + PrefValueText(value) + ";";
  } catch (const std::exception& e) {
    report = e.what();
    code = 2;
  }
  (void)!write(out, report.data(), report.size());
  return code;
}

bool SideFiles(const fs::path& folder) {
  return fs::exists(folder / "prefs.db-wal") || fs::exists(folder / "prefs.db-shm");
}

TEST(PrefsReadOnly, AStoreNothingCanWriteIsReadAsItLiesAndNothingIsCreatedBesideIt) {
  struct Case {
    const char* what;
    const char* bound;  // under the data folder; "" for the folder itself
  };
  for (const Case& c : {Case{"the folder on a read-only mount", ""}, Case{"only the store file read-only", "prefs.db"}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    {
      PrefsStore store(OpenSqlitePrefs(dir.path()));
      store.SetIntValue("InGameCoins", 2000);
      store.SetStringValue("PlayerName", "Dee");
      ASSERT_TRUE(store.Flush());
    }
    ASSERT_FALSE(SideFiles(dir.path()));
    const ChildRun run = WithReadOnly(dir.path() / c.bound, [&](int out) { return ReadStore(dir.path(), out); });
    if (run.code == kNoNamespaces) GTEST_SKIP() << "no user and mount namespaces here";
    EXPECT_EQ(run.code, 0) << run.report;
    EXPECT_EQ(run.report, "InGameCoins=2000;PlayerName=Dee;");
    EXPECT_FALSE(SideFiles(dir.path()));
  }
}

TEST(PrefsReadOnly, CommitsStillInTheLogOfAStoreOnAReadOnlyMountAreRead) {
  TempDir dir;
  {
    PrefsStore store(OpenSqlitePrefs(dir.path()));
    store.SetIntValue("InGameCoins", 2000);
    ASSERT_TRUE(store.Flush());
  }
  // A game's connection still open: its last commit is in the log, not yet in
  // the file. A bare one, so that no thread holds a lock across the fork.
  sqlite3* game = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / "prefs.db").c_str(), &game), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(game, "PRAGMA journal_mode=WAL; UPDATE prefs SET value = 3000 WHERE key = 'InGameCoins'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_GT(fs::file_size(dir.path() / "prefs.db-wal"), 0u);
  const ChildRun run = WithReadOnly(dir.path(), [&](int out) { return ReadStore(dir.path(), out); });
  sqlite3_close(game);
  if (run.code == kNoNamespaces) GTEST_SKIP() << "no user and mount namespaces here";
  EXPECT_EQ(run.code, 0) << run.report;
  EXPECT_EQ(run.report, "InGameCoins=3000;");
}

}  // namespace
